// Fonts and text: faces found through fontconfig (kit_face.cpp), glyphs rasterised by
// FreeType in one bit at four times the size and reduced to 17 coverage levels
// (kit_reduce.cpp), then blended into the frame buffer. Fonts of one face and size share
// one strike: one FreeType size and one set of glyphs, each made once for the whole run
// (its advance when first measured, its ink in a frame's spare time or when first drawn
// where it shows), so a warm frame only looks glyphs up and paints them: no allocation.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include <time.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_face.h"
#include "kit/kit_frame.h"
#include "kit/kit_glyph.h"
#include "kit/kit_paint.h"
#include "kit/kit_sjis.h"

namespace {

constexpr int supersample = 4;
constexpr int maxFontSize = 1024;  // far beyond the frame; keeps the 4x rendering bounded

// One row of a glyph's ink: `count` pixels from `left` (pixels right of the pen), their
// levels (0..16) at `offset` in the strike's levels, each written four times (once per
// byte of a pixel) so that four pixels blend in one vector step. The levels run on,
// as 0, to a whole number of such steps: blending level 0 leaves a pixel as it is.
struct InkRow {
    int left = 0, count = 0, offset = 0;
};

int paddedCount(int count) { return (count + 3) & ~3; }

// A glyph's coverage, trimmed to its ink row by row: only these pixels are painted.
// Measuring needs only the advance, so a glyph is first made without its ink (a fraction
// of the cost); the ink follows in the spare time after a frame (kitInkMeasuredGlyphs)
// or when the glyph is first drawn where it shows.
struct Glyph {
    int advance = 0;
    bool inked = false;
    int top = 0;                      // the first row with ink, below the line's top
    int firstRow = 0, rowCount = 0;   // its rows among the strike's, from `top` down
};

struct Face {
    KitFaceFile file;
    FT_Face face = nullptr;
};

// Glyph indices, plus one (0: not made yet), of 256 consecutive characters.
using GlyphPage = std::array<int, 256>;

// One face at one size and the glyphs made of it.
struct Strike {
    int face = 0;
    int size = 0;
    int baseline = 0;  // pixels from the line's top
    FT_Size ftSize = nullptr;
    std::vector<Glyph> glyphs;
    std::vector<std::unique_ptr<GlyphPage>> pages;  // by character / 256, made on first use
    std::vector<InkRow> rows;                       // every glyph's rows, glyph after glyph
    std::vector<std::uint8_t> levels;               // every row's levels, row after row
};

FT_Library library = nullptr;
std::vector<Face> faces;
int defaultFace = -1;
std::vector<Strike> strikes;
std::vector<int> fontStrikes;  // a handle is an index; the strike it draws with
std::vector<std::uint8_t> cellLevels;  // one glyph's unreduced cell, reused for the next

// Glyphs made without their ink, oldest first from `nextToInk` on (a draw may have
// inked some since), and this thread's CPU time when the spare time last ended.
struct GlyphToInk {
    int strike;
    char32_t c;
};
std::vector<GlyphToInk> glyphsToInk;
std::size_t nextToInk = 0;
long long spareTimeEnd = 0;  // microseconds

// The face for `faceName` (Shift-JIS; null for the default face), opened once.
int faceFor(const char* faceName) {
    if (!library) {
        KitDefaultFace found = kitTakeDefaultFace();
        if (!found.library) return -1;
        library = found.library;
        if (found.face) {
            faces.push_back({found.file, found.face});
            defaultFace = static_cast<int>(faces.size()) - 1;
        }
    }
    if (!faceName && defaultFace >= 0) return defaultFace;
    KitFaceFile file;
    std::string family = faceName ? kitShiftJisToUtf8(faceName) : kitDefaultFaceFamily;
    if (!kitFindFaceFile(family.c_str(), file)) return -1;
    int found = -1;
    for (int i = 0; i < static_cast<int>(faces.size()); ++i)
        if (faces[i].file.path == file.path && faces[i].file.index == file.index) found = i;
    if (found < 0) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) return -1;
        faces.push_back({file, face});
        found = static_cast<int>(faces.size()) - 1;
    }
    if (!faceName) defaultFace = found;
    return found;
}

// The strike of this face and size, made on first use; -1 when FreeType refuses the size.
int strikeFor(int face, int size) {
    for (int i = 0; i < static_cast<int>(strikes.size()); ++i)
        if (strikes[i].face == face && strikes[i].size == size) return i;
    FT_Face ftFace = faces[face].face;
    Strike strike;
    strike.face = face;
    strike.size = size;
    if (FT_New_Size(ftFace, &strike.ftSize) != 0) return -1;
    if (FT_Activate_Size(strike.ftSize) != 0 ||
        FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(supersample * size)) != 0) {
        FT_Done_Size(strike.ftSize);
        return -1;
    }
    // The line box is `size` tall: ascender and descender scaled to fit it exactly.
    long ascender = ftFace->ascender, descender = -static_cast<long>(ftFace->descender);
    long extent = ascender + descender;
    strike.baseline = extent > 0 ? static_cast<int>((size * ascender + extent / 2) / extent) : size;
    strikes.push_back(std::move(strike));
    return static_cast<int>(strikes.size()) - 1;
}

// The strike a font handle draws with, or -1 for a bad handle.
int strikeOf(int font) {
    return font >= 0 && font < static_cast<int>(fontStrikes.size()) ? fontStrikes[font] : -1;
}

// Appends the ink of `cell` (width x height levels) to the strike, trimmed row by row.
void keepInk(Strike& strike, Glyph& glyph, const std::uint8_t* cell, int width, int height) {
    auto rowOf = [&](int y) { return cell + static_cast<std::size_t>(y) * width; };
    auto rowHasInk = [&](int y) {
        return std::any_of(rowOf(y), rowOf(y) + width, [](std::uint8_t level) { return level != 0; });
    };
    int top = 0, bottom = height - 1;
    while (top <= bottom && !rowHasInk(top)) ++top;
    while (bottom >= top && !rowHasInk(bottom)) --bottom;
    glyph.top = top;
    glyph.firstRow = static_cast<int>(strike.rows.size());
    glyph.rowCount = bottom - top + 1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* level = rowOf(y);
        int left = 0, right = width - 1;
        while (left <= right && level[left] == 0) ++left;
        while (right >= left && level[right] == 0) --right;
        InkRow row;
        row.left = left, row.count = right - left + 1, row.offset = static_cast<int>(strike.levels.size());
        strike.levels.resize(strike.levels.size() + 4 * static_cast<std::size_t>(paddedCount(row.count)));
        std::uint8_t* out = strike.levels.data() + row.offset;
        for (int x = left; x <= right; ++x, out += 4) std::memset(out, level[x], 4);
        strike.rows.push_back(row);
    }
}

// Loads one character at four times the size, hinted for one-bit rendering, into the
// face's slot. False when the face has no such glyph or FreeType fails.
bool loadGlyph(const Strike& strike, char32_t c) {
    FT_Face face = faces[strike.face].face;
    return FT_Activate_Size(strike.ftSize) == 0 && FT_Load_Char(face, c, FT_LOAD_TARGET_MONO) == 0;
}

int advanceOf(FT_GlyphSlot slot) {
    return static_cast<int>((slot->advance.x + 32 * supersample) / (64 * supersample));
}

// Renders the glyph in one bit, reduces it inside its cell (advance x size, so a string's
// ink stays within the box its width and size promise) and keeps only the part that
// has ink.
void inkGlyph(Strike& strike, Glyph& glyph, char32_t c) {
    glyph.inked = true;
    if (glyph.advance <= 0 || !loadGlyph(strike, c)) return;
    FT_GlyphSlot slot = faces[strike.face].face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return;
    int cellWidth = glyph.advance, cellHeight = strike.size;
    cellLevels.resize(static_cast<std::size_t>(cellWidth) * cellHeight);
    const FT_Bitmap& bitmap = slot->bitmap;
    kitReduceMonoBitmap(bitmap.buffer, bitmap.pitch, static_cast<int>(bitmap.width),
                        static_cast<int>(bitmap.rows), slot->bitmap_left,
                        supersample * strike.baseline - slot->bitmap_top, cellLevels.data(), cellWidth,
                        cellHeight);
    keepInk(strike, glyph, cellLevels.data(), cellWidth, cellHeight);
}

// The glyph of `c`, made on first use with its advance alone; its ink waits for spare
// time or for the glyph's first draw where it shows.
Glyph& glyphFor(int strikeIndex, char32_t c) {
    Strike& strike = strikes[strikeIndex];
    std::size_t page = c / 256;
    if (page >= strike.pages.size()) strike.pages.resize(page + 1);
    if (!strike.pages[page]) strike.pages[page] = std::make_unique<GlyphPage>();
    int& index = (*strike.pages[page])[c % 256];
    if (index == 0) {
        Glyph glyph;
        if (loadGlyph(strike, c)) glyph.advance = advanceOf(faces[strike.face].face->glyph);
        glyph.inked = glyph.advance <= 0;  // no cell, no ink
        strike.glyphs.push_back(glyph);
        index = static_cast<int>(strike.glyphs.size());
        if (!glyph.inked) glyphsToInk.push_back({strikeIndex, c});
    }
    return strike.glyphs[index - 1];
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

void paintGlyph(const Strike& strike, const Glyph& glyph, long long penX, long long top, KitColour colour) {
    std::uint32_t* pixels = kitFramePixels();
    long long y0 = top + glyph.top;
    int firstRow = static_cast<int>(std::clamp<long long>(-y0, 0, glyph.rowCount));
    int endRow = static_cast<int>(std::clamp<long long>(kitScreenHeight - y0, 0, glyph.rowCount));
    for (int r = firstRow; r < endRow; ++r) {
        const InkRow& row = strike.rows[glyph.firstRow + r];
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
                  &strike.levels[row.offset + 4 * skip], count, colour);
    }
}

}  // namespace

void kitStartFontLookup() {
    if (!library) kitBeginDefaultFaceLookup();  // else the fonts have their face already
}

void kitReleaseFonts() {
    kitDropFontLookup();
    for (Strike& strike : strikes) FT_Done_Size(strike.ftSize);
    strikes.clear();
    glyphsToInk.clear();
    nextToInk = 0;
    fontStrikes.clear();
    for (Face& face : faces) FT_Done_Face(face.face);
    faces.clear();
    defaultFace = -1;
    if (library) FT_Done_FreeType(library);
    library = nullptr;
}

int kitCreateFont(const char* faceName, int size, int /*thickness*/, int /*fontType*/,
                  int /*charSet*/, int /*edgeSize*/, int /*italic*/, int /*handle*/) {
    if (size <= 0 || size > maxFontSize) return -1;
    int face = faceFor(faceName);
    if (face < 0) return -1;
    int strike = strikeFor(face, size);
    if (strike < 0) return -1;
    fontStrikes.push_back(strike);
    return static_cast<int>(fontStrikes.size()) - 1;
}

bool kitInkMeasuredGlyphs(int frameMicroseconds) {
    // This thread's CPU time: what the frame used, without the waits of presenting.
    auto cpuMicroseconds = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    };
    while (nextToInk < glyphsToInk.size() && cpuMicroseconds() - spareTimeEnd < frameMicroseconds) {
        GlyphToInk next = glyphsToInk[nextToInk++];
        Glyph& glyph = glyphFor(next.strike, next.c);
        if (!glyph.inked) inkGlyph(strikes[next.strike], glyph, next.c);
    }
    bool done = nextToInk == glyphsToInk.size();
    if (done) {
        glyphsToInk.clear();
        nextToInk = 0;
    }
    spareTimeEnd = cpuMicroseconds();
    return done;
}

int kitMeasureString(const char* text, int byteLength, int font, int /*vertical*/) {
    int strike = strikeOf(font);
    if (strike < 0) return -1;
    if (!text || byteLength <= 0) return 0;
    // The byte count limits the text, and so does its end.
    int length = static_cast<int>(strnlen(text, static_cast<std::size_t>(byteLength)));
    long long width = 0;
    for (int i = 0; i < length;) width += glyphFor(strike, kitDecodeShiftJis(text, length, i)).advance;
    return static_cast<int>(std::min<long long>(width, INT_MAX));
}

int kitDrawString(int x, int y, const char* text, KitColour colour, int font,
                  KitColour /*edgeColour*/, int /*vertical*/) {
    int strike = strikeOf(font);
    if (strike < 0) return -1;
    if (!text) return 0;
    // The ink lies within the line's box: `size` rows from y, the advances from x on.
    if (y >= kitScreenHeight || static_cast<long long>(y) + strikes[strike].size <= 0) return 0;
    colour = kitBrightColour(colour);
    int length = static_cast<int>(std::strlen(text));
    long long penX = x;
    for (int i = 0; i < length && penX < kitScreenWidth;) {
        char32_t c = kitDecodeShiftJis(text, length, i);
        Glyph& glyph = glyphFor(strike, c);
        if (penX + glyph.advance > 0) {  // else its cell lies left of the frame
            if (!glyph.inked) inkGlyph(strikes[strike], glyph, c);
            paintGlyph(strikes[strike], glyph, penX, y, colour);
        }
        penX += glyph.advance;
    }
    return 0;
}

int kitDrawFormatString(int x, int y, KitColour colour, int font, const char* format, ...) {
    if (strikeOf(font) < 0) return -1;
    if (!format) return 0;
    char text[256];  // longer results are cut: the game's formatted texts are a few characters
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    return kitDrawString(x, y, text, colour, font, 0, 0);
}
