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

// One row of a glyph's ink: `count` pixels from `left` (pixels right of the pen), their
// levels (0..16) at `offset` in the glyph's levels, each written four times (once per
// byte of a pixel) so that four pixels blend in one vector step. The levels run on,
// as 0, to a whole number of such steps: blending level 0 leaves a pixel as it is.
struct InkRow {
    int left = 0, count = 0, offset = 0;
};

int paddedCount(int count) { return (count + 3) & ~3; }

// A glyph's coverage, trimmed to its ink row by row: only these pixels are painted.
struct Glyph {
    int advance = 0;
    int top = 0;               // the first row with ink, below the line's top
    std::vector<InkRow> rows;  // from `top` down to the last row with ink
    std::vector<std::uint8_t> levels;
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
    auto level = [&](int x, int y) { return cell[static_cast<std::size_t>(y) * cellWidth + x]; };
    int top = 0, bottom = cellHeight - 1;
    auto rowHasInk = [&](int y) {
        for (int x = 0; x < cellWidth; ++x)
            if (level(x, y) != 0) return true;
        return false;
    };
    while (top <= bottom && !rowHasInk(top)) ++top;
    while (bottom >= top && !rowHasInk(bottom)) --bottom;
    glyph.top = top;
    for (int y = top; y <= bottom; ++y) {
        InkRow row;
        int left = 0, right = cellWidth - 1;
        while (left <= right && level(left, y) == 0) ++left;
        while (right >= left && level(right, y) == 0) --right;
        row.left = left, row.count = right - left + 1, row.offset = static_cast<int>(glyph.levels.size());
        for (int x = left; x <= right; ++x) glyph.levels.insert(glyph.levels.end(), 4, level(x, y));
        glyph.levels.resize(glyph.levels.size() + 4 * (paddedCount(row.count) - row.count), 0);
        glyph.rows.push_back(row);
    }
    return glyph;
}

const Glyph& glyphFor(Font& font, char32_t c) {
    auto found = font.glyphs.find(c);
    if (found != font.glyphs.end()) return found->second;
    return font.glyphs.emplace(c, makeGlyph(font, c)).first->second;
}

// Four pixels as 16 bytes, and widened to 16-bit lanes where level * channel fits.
using PixelBytes = std::uint8_t __attribute__((vector_size(16)));
using PixelLanes = std::uint16_t __attribute__((vector_size(32)));

// kitBlend for `count` pixels, four at a time: the same arithmetic per byte, so the
// result is identical, but it runs on vector registers instead of pixel by pixel.
void blendSpan(std::uint32_t* out, const std::uint8_t* levels, int count, KitColour colour) {
    const std::uint32_t colours[4] = {colour, colour, colour, colour};
    PixelBytes colourBytes;
    std::memcpy(&colourBytes, colours, sizeof colourBytes);
    const PixelLanes colourLanes = __builtin_convertvector(colourBytes, PixelLanes);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        PixelBytes pixelBytes, levelBytes;
        std::memcpy(&pixelBytes, out + i, sizeof pixelBytes);
        std::memcpy(&levelBytes, levels + 4 * i, sizeof levelBytes);
        PixelLanes pixel = __builtin_convertvector(pixelBytes, PixelLanes);
        PixelLanes level = __builtin_convertvector(levelBytes, PixelLanes);
        PixelLanes mixed = (colourLanes * level + pixel * (16 - level) + 8) >> 4;
        pixelBytes = __builtin_convertvector(mixed, PixelBytes);
        std::memcpy(out + i, &pixelBytes, sizeof pixelBytes);
    }
    for (; i < count; ++i) out[i] = kitBlend(out[i], colour, levels[4 * i]);
}

void paintGlyph(const Glyph& glyph, long long penX, long long top, KitColour colour) {
    std::uint32_t* pixels = kitFramePixels();
    long long y0 = top + glyph.top;
    int rowCount = static_cast<int>(glyph.rows.size());
    int firstRow = static_cast<int>(std::clamp<long long>(-y0, 0, rowCount));
    int endRow = static_cast<int>(std::clamp<long long>(kitScreenHeight - y0, 0, rowCount));
    for (int r = firstRow; r < endRow; ++r) {
        const InkRow& row = glyph.rows[r];
        long long x0 = penX + row.left;
        int skip = static_cast<int>(std::clamp<long long>(-x0, 0, row.count));
        int end = static_cast<int>(std::clamp<long long>(kitScreenWidth - x0, 0, row.count));
        if (skip >= end) continue;
        // Whole vector steps where the padding allows it and the frame's row goes on.
        int count = end - skip;
        if (skip + paddedCount(count) <= paddedCount(row.count) &&
            x0 + skip + paddedCount(count) <= kitScreenWidth)
            count = paddedCount(count);
        blendSpan(pixels + (y0 + r) * kitScreenWidth + x0 + skip,
                  &glyph.levels[row.offset + 4 * skip], count, colour);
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
