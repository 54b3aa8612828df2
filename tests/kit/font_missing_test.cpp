// Without any font: fontconfig given a configuration with no font folder. Creating a
// font fails, whether the default face was looked up ahead on a thread or not, and
// keeps failing without harm. A program of its own, so that fontconfig starts here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/kit.h"
#include "kit/kit_glyph.h"

namespace {

class NoFontInstalled : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/kotarun-no-font-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        configPath = std::string(folder) + "/fonts.conf";
        FILE* config = std::fopen(configPath.c_str(), "w");
        ASSERT_NE(config, nullptr);
        std::fputs("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n", config);
        std::fclose(config);
        setenv("FONTCONFIG_FILE", configPath.c_str(), 1);
    }
    static void TearDownTestSuite() {
        std::remove(configPath.c_str());
        rmdir(configPath.substr(0, configPath.rfind('/')).c_str());
    }
    void TearDown() override { kitReleaseFonts(); }
    static inline std::string configPath;
};

int createFont() { return kitCreateFont(nullptr, 34, -1, kitFontAntialias4x4, -1, -1, 0, -1); }

TEST_F(NoFontInstalled, LookupStartedAheadFindsNone) {
    kitStartFontLookup();
    EXPECT_EQ(createFont(), -1);
    EXPECT_EQ(createFont(), -1);  // looked up again, still nothing
    EXPECT_EQ(kitMeasureString("a", 1, 0, 0), -1);
    EXPECT_EQ(kitDrawString(0, 0, "a", 0xFFFFFF, 0, 0, 0), -1);
}

TEST_F(NoFontInstalled, LookupOnFirstUseFindsNone) {
    EXPECT_EQ(createFont(), -1);
    EXPECT_EQ(kitCreateFont("\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E", 34, -1, kitFontAntialias4x4, -1, -1, 0, -1), -1);
}

}  // namespace
