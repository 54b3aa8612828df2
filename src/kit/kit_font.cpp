// Fonts and text: the default face found through fontconfig, glyphs rasterised by
// FreeType in one bit at four times the size and reduced to 17 coverage levels, then
// blended into the frame buffer. Each glyph is made once per font for the whole run,
// so a warm frame only looks glyphs up and paints them: no allocation.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_frame.h"
#include "kit/kit_glyph.h"
#include "kit/kit_paint.h"
#include "kit/kit_sjis.h"

namespace {

constexpr int supersample = 4;
constexpr int maxFontSize = 1024;  // far beyond the frame; keeps the 4x rendering bounded

// A glyph's coverage, trimmed to its ink; positions relative to the pen and the line's top.
struct Glyph {
    int advance = 0;
    int inkLeft = 0, inkTop = 0, inkWidth = 0, inkHeight = 0;
    std::vector<std::uint8_t> levels;  // inkWidth * inkHeight, row-major, 0..16
};

struct Font {
    FT_Face face = nullptr;
    int size = 0;
    int baseline = 0;  // pixels from the line's top
    std::unordered_map<char32_t, Glyph> glyphs;
};

FT_Library library = nullptr;
std::vector<Font> fonts;  // a handle is an index

struct FaceFile {
    std::string path;
    int index = 0;
};

bool fileOf(FcPattern* font, FaceFile& out) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return false;
    out.path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(font, FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
    return true;
}

// A face of exactly this family, if one is installed (fontconfig's match would always
// answer with something, so list instead).
bool findFamily(const char* family, FaceFile& out) {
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

bool findForJapanese(FaceFile& out) {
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

FT_Face openFace(const char* faceName) {
    FaceFile file;
    std::string family = faceName ? kitShiftJisToUtf8(faceName) : "IPAGothic";
    if (!findFamily(family.c_str(), file) && !findForJapanese(file)) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) return nullptr;
    return face;
}

Font* fontFor(int handle) {
    if (handle < 0 || handle >= static_cast<int>(fonts.size())) return nullptr;
    return &fonts[handle];
}

// Renders one character at four times the size, reduces it inside its cell (advance x
// size, so a string's ink stays within the box its width and size promise) and keeps
// only the part that has ink.
Glyph makeGlyph(const Font& font, char32_t c) {
    Glyph glyph;
    FT_GlyphSlot slot = font.face->glyph;
    if (FT_Load_Char(font.face, c, FT_LOAD_TARGET_MONO) != 0) return glyph;
    glyph.advance = static_cast<int>((slot->advance.x + 32 * supersample) / (64 * supersample));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return glyph;
    int cellWidth = glyph.advance, cellHeight = font.size;
    if (cellWidth <= 0) return glyph;
    std::vector<std::uint8_t> cell(static_cast<std::size_t>(cellWidth) * cellHeight);
    const FT_Bitmap& bitmap = slot->bitmap;
    kitReduceMonoBitmap(bitmap.buffer, bitmap.pitch, static_cast<int>(bitmap.width),
                        static_cast<int>(bitmap.rows), slot->bitmap_left,
                        supersample * font.baseline - slot->bitmap_top, cell.data(), cellWidth,
                        cellHeight);
    int left = cellWidth, right = -1, top = cellHeight, bottom = -1;
    for (int y = 0; y < cellHeight; ++y)
        for (int x = 0; x < cellWidth; ++x)
            if (cell[y * cellWidth + x]) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return glyph;
    glyph.inkLeft = left, glyph.inkTop = top;
    glyph.inkWidth = right - left + 1, glyph.inkHeight = bottom - top + 1;
    glyph.levels.resize(static_cast<std::size_t>(glyph.inkWidth) * glyph.inkHeight);
    for (int y = 0; y < glyph.inkHeight; ++y)
        std::memcpy(&glyph.levels[y * glyph.inkWidth], &cell[(top + y) * cellWidth + left], glyph.inkWidth);
    return glyph;
}

const Glyph& glyphFor(Font& font, char32_t c) {
    auto found = font.glyphs.find(c);
    if (found != font.glyphs.end()) return found->second;
    return font.glyphs.emplace(c, makeGlyph(font, c)).first->second;
}

void paintGlyph(const Glyph& glyph, long long penX, long long top, KitColour colour) {
    std::uint32_t* pixels = kitFramePixels();
    long long left = penX + glyph.inkLeft, y0 = top + glyph.inkTop;
    int firstColumn = static_cast<int>(std::clamp<long long>(-left, 0, glyph.inkWidth));
    int endColumn = static_cast<int>(std::clamp<long long>(kitScreenWidth - left, 0, glyph.inkWidth));
    int firstRow = static_cast<int>(std::clamp<long long>(-y0, 0, glyph.inkHeight));
    int endRow = static_cast<int>(std::clamp<long long>(kitScreenHeight - y0, 0, glyph.inkHeight));
    for (int row = firstRow; row < endRow; ++row) {
        const std::uint8_t* levels = &glyph.levels[row * glyph.inkWidth];
        std::uint32_t* out = pixels + (y0 + row) * kitScreenWidth + left + firstColumn;
        for (int column = firstColumn; column < endColumn; ++column, ++out) {
            std::uint32_t level = levels[column];
            if (level == 16) *out = colour;
            else if (level != 0) *out = kitBlend(*out, colour, level);
        }
    }
}

}  // namespace

void kitReduceMonoBitmap(const std::uint8_t* bits, int pitch, int bitsWidth, int bitsHeight,
                         int left4, int top4, std::uint8_t* levels, int cellWidth, int cellHeight) {
    std::fill(levels, levels + static_cast<std::size_t>(cellWidth) * cellHeight, 0);
    for (int by = 0; by < bitsHeight; ++by) {
        int y4 = top4 + by;
        if (y4 < 0 || y4 >= supersample * cellHeight) continue;
        const std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(by) * pitch;
        for (int bx = 0; bx < bitsWidth; ++bx) {
            int x4 = left4 + bx;
            if (x4 < 0 || x4 >= supersample * cellWidth) continue;
            if (row[bx >> 3] & (0x80 >> (bx & 7))) ++levels[(y4 / supersample) * cellWidth + x4 / supersample];
        }
    }
}

void kitReleaseFonts() {
    for (Font& font : fonts) FT_Done_Face(font.face);
    fonts.clear();
    if (library) FT_Done_FreeType(library);
    library = nullptr;
}

int kitCreateFont(const char* faceName, int size, int /*thickness*/, int /*fontType*/,
                  int /*charSet*/, int /*edgeSize*/, int /*italic*/, int /*handle*/) {
    if (size <= 0 || size > maxFontSize) return -1;
    if (!library && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        return -1;
    }
    FT_Face face = openFace(faceName);
    if (!face) return -1;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(supersample * size)) != 0) {
        FT_Done_Face(face);
        return -1;
    }
    Font font;
    font.face = face;
    font.size = size;
    // The line box is `size` tall: ascender and descender scaled to fit it exactly.
    long ascender = face->ascender, descender = -static_cast<long>(face->descender);
    long extent = ascender + descender;
    font.baseline = extent > 0 ? static_cast<int>((size * ascender + extent / 2) / extent) : size;
    fonts.push_back(std::move(font));
    return static_cast<int>(fonts.size()) - 1;
}

int kitMeasureString(const char* text, int byteLength, int font, int /*vertical*/) {
    Font* f = fontFor(font);
    if (!f) return -1;
    if (!text || byteLength <= 0) return 0;
    // The byte count limits the text, and so does its end.
    int length = static_cast<int>(strnlen(text, static_cast<std::size_t>(byteLength)));
    long long width = 0;
    for (int i = 0; i < length;) width += glyphFor(*f, kitDecodeShiftJis(text, length, i)).advance;
    return static_cast<int>(std::min<long long>(width, INT_MAX));
}

int kitDrawString(int x, int y, const char* text, KitColour colour, int font,
                  KitColour /*edgeColour*/, int /*vertical*/) {
    Font* f = fontFor(font);
    if (!f) return -1;
    if (!text) return 0;
    colour = kitBrightColour(colour);
    int length = static_cast<int>(std::strlen(text));
    long long penX = x;
    for (int i = 0; i < length && penX < kitScreenWidth;) {
        const Glyph& glyph = glyphFor(*f, kitDecodeShiftJis(text, length, i));
        paintGlyph(glyph, penX, y, colour);
        penX += glyph.advance;
    }
    return 0;
}

int kitDrawFormatString(int x, int y, KitColour colour, int font, const char* format, ...) {
    if (!fontFor(font)) return -1;
    if (!format) return 0;
    char text[256];  // longer results are cut: the game's formatted texts are a few characters
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    return kitDrawString(x, y, text, colour, font, 0, 0);
}
