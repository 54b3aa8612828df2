// Face files through fontconfig. Its first call parses the configuration and reads its
// caches (several milliseconds), so the default face is looked up and opened on a
// thread that kitInit starts before the display opens. The thread works only on a
// FreeType library and face of its own; they pass to the fonts when it has been joined.
#include "kit/kit_face.h"

#include <fontconfig/fontconfig.h>

#include <system_error>
#include <thread>

namespace {

bool fileOf(FcPattern* font, KitFaceFile& out) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return false;
    out.path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(font, FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
    return true;
}

// A face of exactly this family, if one is installed (fontconfig's match would always
// answer with something, so list instead).
bool findFamily(const char* family, KitFaceFile& out) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, objects);
    bool ok = found && found->nfont > 0 && fileOf(found->fonts[0], out);
    if (found) FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return ok;
}

bool findForJapanese(KitFaceFile& out) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool ok = match && fileOf(match, out);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return ok;
}

KitDefaultFace lookUpDefaultFace() {
    KitDefaultFace found;
    if (FT_Init_FreeType(&found.library) != 0) {
        found.library = nullptr;
        return found;
    }
    if (kitFindFaceFile(kitDefaultFaceFamily, found.file) &&
        FT_New_Face(found.library, found.file.path.c_str(), found.file.index, &found.face) != 0)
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
    return findFamily(family, out) || findForJapanese(out);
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
