// Inside the real kit: finding face files through fontconfig, and the default face,
// found and opened on a thread of its own while the window opens.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

// The family of the face a font gets when it names none.
inline constexpr const char* kitDefaultFaceFamily = "IPAGothic";

struct KitFaceFile {
    std::string path;
    int index = 0;         // the face's index within its file
    bool hasKana = false;  // fontconfig says it has every kana a Shift-JIS text can hold
};

// The face fontconfig has for exactly this family (UTF-8), or else its best face for
// Japanese, one with every kana before any without. False when there is none.
bool kitFindFaceFile(const char* family, KitFaceFile& out);

// Starts finding and opening the default face on a thread of its own, unless a lookup
// runs or waits to be taken already. When the face found lacks kana, or none is found,
// the lookup says so on stderr, once per run, naming the package that brings one.
void kitBeginDefaultFaceLookup();

// A FreeType library and the default face opened in it, now owned by the caller.
struct KitDefaultFace {
    FT_Library library = nullptr;  // null when FreeType could not start
    FT_Face face = nullptr;        // null when no face was found or it would not open
    KitFaceFile file;
};

// Waits for the lookup kitBeginDefaultFaceLookup began, or runs one here when none was begun,
// and hands its result over.
KitDefaultFace kitTakeDefaultFace();

// Waits for a lookup still running and closes whatever nobody took (for kitReleaseFonts).
void kitDropFontLookup();
