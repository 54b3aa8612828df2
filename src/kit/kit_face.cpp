// Face files through fontconfig. Its first call parses the configuration and reads its
// caches (several milliseconds), so the default face is looked up and opened on a
// thread that kitInit starts once the display is open. The thread works only on a
// FreeType library and face of its own; they pass to the fonts when it has been joined.
//
// fontconfig always matches some face, also one without a single kana, and texts in it
// are rows of boxes. So the faces' kana are checked in fontconfig's character sets (read
// from its caches, no face opened): a face with them is preferred, and when the default
// face has none, or there is no face at all, the player is told what to install.
#include "kit/kit_face.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

namespace {

// The kana of JIS X 0208 (its rows 4 and 5): hiragana from ぁ to ん and katakana from ァ
// to ヶ, every full-width kana a Shift-JIS text can hold. A face made for Japanese has
// them all.
constexpr char32_t hiraganaFirst = U'\u3041', hiraganaLast = U'\u3093';
constexpr char32_t katakanaFirst = U'\u30A1', katakanaLast = U'\u30F6';

FcCharSet* makeKanaSet() {
    FcCharSet* kana = FcCharSetCreate();
    for (char32_t c = hiraganaFirst; c <= hiraganaLast; ++c) FcCharSetAddChar(kana, c);
    for (char32_t c = katakanaFirst; c <= katakanaLast; ++c) FcCharSetAddChar(kana, c);
    return kana;
}

bool hasAll(FcPattern* font, const FcCharSet* wanted) {
    FcCharSet* has = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetIsSubset(wanted, has);
}

bool fileOf(FcPattern* font, const FcCharSet* kana, KitFaceFile& out) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return false;
    out.path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(font, FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
    out.hasKana = hasAll(font, kana);
    return true;
}

// A face of exactly this family, if one is installed (fontconfig's match would always
// answer with something, so list instead).
bool findFamily(const char* family, const FcCharSet* kana, KitFaceFile& out) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_CHARSET, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, objects);
    bool ok = found && found->nfont > 0 && fileOf(found->fonts[0], kana, out);
    if (found) FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return ok;
}

// fontconfig's best face for Japanese. In its match the kana in the pattern count for
// more than the families a configuration favours and the language: a face that lacks
// some of them loses to one that has them all, while among faces that have them all the
// order stays as without them.
bool findForJapanese(const FcCharSet* kana, KitFaceFile& out) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddCharSet(pattern, FC_CHARSET, kana);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool ok = match && fileOf(match, kana, out);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return ok;
}

// One line, the first time a lookup finds no face with kana: every later font would
// only repeat it.
void sayNoFaceHasKana() {
    static std::atomic<bool> said {false};
    if (said.exchange(true)) return;
    std::fprintf(stderr,
                 "%s: no installed font has Japanese kana, so texts show as boxes or not at all; "
                 "install one (on Debian: fonts-ipafont-gothic)\n",
                 program_invocation_short_name);
}

KitDefaultFace lookUpDefaultFace() {
    KitDefaultFace found;
    if (FT_Init_FreeType(&found.library) != 0) {
        found.library = nullptr;
        return found;
    }
    bool hasFile = kitFindFaceFile(kitDefaultFaceFamily, found.file);
    if (!hasFile || !found.file.hasKana) sayNoFaceHasKana();
    if (hasFile && FT_New_Face(found.library, found.file.path.c_str(), found.file.index, &found.face) != 0)
        found.face = nullptr;
    return found;
}

void closeFace(KitDefaultFace& found) {
    if (found.face) FT_Done_Face(found.face);
    if (found.library) FT_Done_FreeType(found.library);
    found = KitDefaultFace {};
}

// The thread and its result, which only the thread touches until it has been joined.
// Joined at the latest when the program ends: a kitInit that fails leaves it running.
struct Lookup {
    std::thread thread;
    KitDefaultFace result;
    bool resultWaiting = false;  // looked up and not taken yet

    void join() {
        if (thread.joinable()) thread.join();
    }
    ~Lookup() {
        join();
        closeFace(result);
    }
} lookup;

}  // namespace

bool kitFindFaceFile(const char* family, KitFaceFile& out) {
    FcCharSet* kana = makeKanaSet();
    bool found = findFamily(family, kana, out) || findForJapanese(kana, out);
    FcCharSetDestroy(kana);
    return found;
}

void kitBeginDefaultFaceLookup() {
    if (lookup.thread.joinable() || lookup.resultWaiting) return;
    lookup.resultWaiting = true;
    try {
        lookup.thread = std::thread([] { lookup.result = lookUpDefaultFace(); });
    } catch (const std::system_error&) {
        lookup.resultWaiting = false;  // no thread to be had: the first font looks it up
    }
}

KitDefaultFace kitTakeDefaultFace() {
    lookup.join();
    if (!lookup.resultWaiting) return lookUpDefaultFace();
    KitDefaultFace taken = lookup.result;
    lookup.result = KitDefaultFace {};
    lookup.resultWaiting = false;
    return taken;
}

void kitDropFontLookup() {
    lookup.join();
    closeFace(lookup.result);
    lookup.resultWaiting = false;
}
