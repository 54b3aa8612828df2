// The default face and its kana under fontconfig configurations of the test's own: the
// machine's (the IPA font installed), DejaVu alone (not one kana), IPA's proportional face
// behind a configuration that favours DejaVu, and no font at all. When no face has kana,
// one line on stderr says what to install, once however often fonts are made; else
// nothing is printed. Fonts keep being made as before either way.
//
// fontconfig reads its configuration once per process, so each case runs in a child
// process of its own (a death test's, though nothing dies there), which also gives its
// stderr whole. This process itself never starts fontconfig.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "kit/kit.h"
#include "kit/kit_face.h"
#include "kit/kit_glyph.h"

namespace {

namespace fs = std::filesystem;

enum class DefaultFace { none, withoutKana, withKana };

struct FontSetting {
    const char* name;
    const char* config;  // the body of fonts.conf; null: the machine's own configuration
    DefaultFace face;
};

const FontSetting settings[] = {
    {"MachinesOwn", nullptr, DefaultFace::withKana},
    {"DejaVuAlone", "<dir>/usr/share/fonts/truetype/dejavu</dir>", DefaultFace::withoutKana},
    // IPAGothic itself left out, and DejaVu Sans put before any family a pattern names:
    // fontconfig's plain match for Japanese would give DejaVu Sans.
    {"KanaFaceBehindDejaVu",
     "<dir>/usr/share/fonts/truetype/dejavu</dir>"
     "<dir>/usr/share/fonts/opentype/ipafont-gothic</dir>"
     "<selectfont><rejectfont><glob>*/ipag.ttf</glob></rejectfont></selectfont>"
     "<match target=\"pattern\"><edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
     "<string>DejaVu Sans</string></edit></match>",
     DefaultFace::withKana},
    {"NoFontAtAll", "", DefaultFace::none},
};

// Cases named in gtest's messages.
void PrintTo(const FontSetting& setting, std::ostream* out) { *out << setting.name; }

const char* const o = "\x82\xA8";  // お

int createFont(int size) { return kitCreateFont(nullptr, size, -1, kitFontAntialias4x4, -1, -1, 0, -1); }

// Counts a check that failed, saying which on stderr (so that the output check fails too).
int failed(const char* what) {
    std::fprintf(stderr, "failed: %s\n", what);
    return 1;
}

// In the child: the default face looked up ahead on the kit's thread or by the first
// font, fonts made and measured, all released, looked up and made again. Ends the
// process with the number of failed checks, without the exit handlers (the leak report
// would write on stderr).
[[noreturn]] void makeFontsAndEnd(DefaultFace face, bool lookupAhead) {
    int failures = 0;
    if (lookupAhead) kitStartFontLookup();
    int first = createFont(34), second = createFont(20);
    bool made = face != DefaultFace::none;
    if ((first >= 0) != made || (second >= 0) != made) failures += failed("fonts made");
    if (made && kitMeasureString(o, 2, first, 0) <= 0) failures += failed("a kana measured");
    kitReleaseFonts();
    kitStartFontLookup();
    if ((createFont(34) >= 0) != made) failures += failed("a font made after the release");
    kitReleaseFonts();

    KitFaceFile file;
    bool found = kitFindFaceFile(kitDefaultFaceFamily, file);
    if (found != made) failures += failed("a default face found");
    if (found && file.hasKana != (face == DefaultFace::withKana)) failures += failed("the face's kana");
    std::_Exit(failures);
}

class DefaultFaceKana : public ::testing::TestWithParam<std::tuple<FontSetting, bool>> {
protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/kotarun-fonts-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        configFolder = folder;
        if (const char* own = std::getenv("FONTCONFIG_FILE")) ownConfig = own;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(configFolder, ignored);
    }
    void TearDown() override {
        if (ownConfig.empty())
            unsetenv("FONTCONFIG_FILE");
        else
            setenv("FONTCONFIG_FILE", ownConfig.c_str(), 1);
    }
    // Points FONTCONFIG_FILE, for the child, at the setting's configuration.
    static void useConfiguration(const FontSetting& setting) {
        if (!setting.config) return;
        fs::path path = configFolder / (std::string(setting.name) + ".conf");
        std::ofstream(path) << "<?xml version=\"1.0\"?>\n<fontconfig>" << setting.config << "</fontconfig>\n";
        setenv("FONTCONFIG_FILE", path.c_str(), 1);
    }
    static inline fs::path configFolder;
    static inline std::string ownConfig;
};

TEST_P(DefaultFaceKana, OneLineOnStderrExactlyWhenNoFaceHasKana) {
    auto [setting, lookupAhead] = GetParam();
    useConfiguration(setting);
    std::string expected;
    if (setting.face != DefaultFace::withKana)
        expected = std::string(program_invocation_short_name) +
                   ": no installed font has Japanese kana, so texts show as boxes or not at all; "
                   "install one (on Debian: fonts-ipafont-gothic)\n";
    EXPECT_EXIT(makeFontsAndEnd(setting.face, lookupAhead), testing::ExitedWithCode(0), testing::Eq(expected));
}

INSTANTIATE_TEST_SUITE_P(Settings, DefaultFaceKana, testing::Combine(testing::ValuesIn(settings), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<FontSetting, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_LookupAhead" : "_LookupOnFirstFont");
                         });

}  // namespace
