// Text in the real frame buffer: the 4 x 4 reduction, Shift-JIS texts, widths that
// match what is drawn, ink inside the line box, blending and brightness, clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_face.h"
#include "kit/kit_frame.h"
#include "kit/kit_glyph.h"

namespace {

constexpr int W = kitScreenWidth;
constexpr int H = kitScreenHeight;
constexpr KitColour white = 0xFFFFFF;

// The game's texts as it passes them: Shift-JIS bytes.
const char* const o = "\x82\xA8";               // お
const char* const ha = "\x82\xCD";              // は
const char* const oHa = "\x82\xA8\x82\xCD";     // おは
const char* const kanryo = "\x8A\xAE\x97\xB9";  // 完了
const char* const tsugie = "\x8E\x9F\x82\xD6";  // 次へ

std::vector<std::uint32_t> snapshot() {
    const std::uint32_t* p = kitFramePixels();
    return {p, p + W * H};
}

int width(const char* text, int font) { return kitMeasureString(text, static_cast<int>(std::strlen(text)), font, 0); }

// ---- the reduction, on synthetic bitmaps --------------------------------------------

TEST(GlyphReduction, CountsTheSetBitsOfEachBlock) {
    for (int count = 0; count <= 16; ++count) {
        std::uint8_t bits[4] = {};  // 4 rows of one byte; the first `count` bits in reading order
        for (int k = 0; k < count; ++k) bits[k / 4] |= 0x80 >> (k % 4);
        std::uint8_t level = 99;
        kitReduceMonoBitmap(bits, 1, 4, 4, 0, 0, &level, 1, 1);
        EXPECT_EQ(level, count);
    }
}

TEST(GlyphReduction, BlocksFollowTheOffsetAndDropWhatFallsOutside) {
    // A full 8 x 4 bitmap (pitch 3: padding is ignored) two quarter pixels right and
    // one down of a 3 x 2 cell.
    const std::uint8_t bits[4 * 3] = {0xFF, 0xAA, 0xAA, 0xFF, 0xAA, 0xAA, 0xFF, 0xAA, 0xAA, 0xFF, 0xAA, 0xAA};
    std::uint8_t levels[6];
    kitReduceMonoBitmap(bits, 3, 8, 4, 2, 1, levels, 3, 2);
    const std::uint8_t expected[6] = {2 * 3, 4 * 3, 2 * 3, 2 * 1, 4 * 1, 2 * 1};
    EXPECT_EQ(std::vector<std::uint8_t>(levels, levels + 6), std::vector<std::uint8_t>(expected, expected + 6));

    kitReduceMonoBitmap(bits, 3, 8, 4, -6, -3, levels, 3, 2);  // only the bottom-right corner lands
    const std::uint8_t corner[6] = {2, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(levels, levels + 6), std::vector<std::uint8_t>(corner, corner + 6));
}

// The reduction spelt out bit by bit: what the fast one must match exactly.
void reduceBitByBit(const std::uint8_t* bits, int pitch, int bitsWidth, int bitsHeight, int left4, int top4,
                    std::uint8_t* levels, int cellWidth, int cellHeight) {
    std::fill(levels, levels + cellWidth * cellHeight, 0);
    for (int by = 0; by < bitsHeight; ++by)
        for (int bx = 0; bx < bitsWidth; ++bx) {
            int x4 = left4 + bx, y4 = top4 + by;
            bool set = bits[by * pitch + bx / 8] & (0x80 >> (bx % 8));
            if (set && x4 >= 0 && x4 < 4 * cellWidth && y4 >= 0 && y4 < 4 * cellHeight)
                ++levels[(y4 / 4) * cellWidth + x4 / 4];
        }
}

TEST(GlyphReduction, MatchesTheBitByBitCount) {
    // Bitmaps of odd and whole-byte widths, their padding (the rest of the last byte and
    // the bytes up to the pitch) all ones, so any bit read beyond the width shows.
    struct Bitmap {
        int width, height, pitch;
    };
    const Bitmap bitmaps[] = {{1, 1, 1}, {3, 5, 1}, {7, 4, 2}, {8, 8, 1}, {9, 6, 3},
                              {13, 13, 2}, {16, 3, 2}, {17, 9, 4}, {31, 7, 4}, {64, 5, 8}, {67, 11, 12}};
    struct Cell {
        int width, height;
    };
    const Cell cells[] = {{1, 1}, {2, 3}, {5, 2}, {7, 7}};
    // Offsets that put the bitmap across every edge of the cell, wholly outside it, and
    // on every phase of the 4 x 4 grid, negative ones included.
    const int offsets[] = {-70, -33, -13, -9, -8, -7, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 14, 27, 29};
    std::uint32_t seed = 12345;
    auto nextByte = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    int compared = 0;
    for (const Bitmap& bitmap : bitmaps) {
        std::vector<std::uint8_t> bits(bitmap.pitch * bitmap.height, 0xFF);
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x)
                if (!(nextByte() & 0x40)) bits[y * bitmap.pitch + x / 8] &= ~(0x80 >> (x % 8));
        for (const Cell& cell : cells)
            for (int left4 : offsets)
                for (int top4 : offsets) {
                    std::vector<std::uint8_t> fast(cell.width * cell.height, 99), plain(cell.width * cell.height);
                    kitReduceMonoBitmap(bits.data(), bitmap.pitch, bitmap.width, bitmap.height, left4, top4,
                                        fast.data(), cell.width, cell.height);
                    reduceBitByBit(bits.data(), bitmap.pitch, bitmap.width, bitmap.height, left4, top4,
                                   plain.data(), cell.width, cell.height);
                    ASSERT_EQ(fast, plain) << "bitmap " << bitmap.width << "x" << bitmap.height << " cell "
                                           << cell.width << "x" << cell.height << " at " << left4 << "," << top4;
                    ++compared;
                }
    }
    EXPECT_EQ(compared, 11 * 4 * 24 * 24);
}

// ---- fonts and text -----------------------------------------------------------------

class Text : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kana = kitCreateFont(nullptr, 34, -1, kitFontAntialias4x4, -1, -1, 0, -1);
        small = kitCreateFont(nullptr, 24, -1, kitFontAntialias4x4, -1, -1, 0, -1);
    }
    void SetUp() override {
        ASSERT_GE(kana, 0);
        ASSERT_GE(small, 0);
        kitSetDrawBrightness(255, 255, 255);
        kitClearDrawTarget();
    }
    void TearDown() override { kitSetDrawBrightness(255, 255, 255); }
    static inline int kana = -1, small = -1;
};

TEST_F(Text, FontsAreSeparateHandles) {
    EXPECT_NE(kana, small);
    EXPECT_EQ(kitCreateFont(nullptr, 0, -1, kitFontAntialias4x4, -1, -1, 0, -1), -1);
    EXPECT_EQ(kitCreateFont(nullptr, -34, -1, kitFontAntialias4x4, -1, -1, 0, -1), -1);
    EXPECT_EQ(kitCreateFont(nullptr, INT_MAX, -1, kitFontAntialias4x4, -1, -1, 0, -1), -1);
}

TEST_F(Text, BadFontHandleMeasuresAndDrawsNothing) {
    for (int bad : {-1, 9999, INT_MIN}) {
        EXPECT_EQ(kitMeasureString(o, 2, bad, 0), -1);
        EXPECT_EQ(kitDrawString(10, 10, o, white, bad, 0, 0), -1);
        EXPECT_EQ(kitDrawFormatString(10, 10, white, bad, "%d", 12), -1);
    }
    EXPECT_EQ(snapshot(), std::vector<std::uint32_t>(W * H, 0));
}

TEST_F(Text, ShiftJisCharactersAreOneGlyphEach) {
    // The default face (IPAGothic) sets kana full width and ASCII half width.
    EXPECT_EQ(width(o, kana), 34);
    EXPECT_EQ(width(ha, kana), 34);
    EXPECT_EQ(width(kanryo, kana), 68);
    EXPECT_EQ(width("12'34\"56", kana), 8 * 17);

    kitDrawString(0, 0, o, white, kana, 0, 0);
    auto drawnO = snapshot();
    kitClearDrawTarget();
    kitDrawString(0, 0, ha, white, kana, 0, 0);
    EXPECT_NE(snapshot(), drawnO);  // two different kana, not two replacement marks
}

TEST_F(Text, WidthIsTheSumOfTheAdvancesDrawn) {
    EXPECT_EQ(width(oHa, kana), width(o, kana) + width(ha, kana));
    EXPECT_EQ(kitMeasureString(oHa, 2, kana, 0), width(o, kana));  // the byte count limits the text
    EXPECT_EQ(kitMeasureString(oHa, 100, kana, 0), width(oHa, kana));  // and so does its end
    EXPECT_EQ(kitMeasureString(oHa, 0, kana, 0), 0);
    EXPECT_EQ(kitMeasureString("", 0, kana, 0), 0);

    // Drawn piece by piece at the measured advances, a text gives the same pixels.
    const char* text = "+10sec\x82\xA8";
    kitDrawString(100, 200, text, white, kana, 0, 0);
    auto whole = snapshot();
    kitClearDrawTarget();
    int x = 100;
    for (const char* piece : {"+", "1", "0", "s", "e", "c", o}) {
        kitDrawString(x, 200, piece, white, kana, 0, 0);
        x += width(piece, kana);
    }
    EXPECT_EQ(snapshot(), whole);
    EXPECT_EQ(x - 100, width(text, kana));
}

TEST_F(Text, MeasuringIsStable) {
    int first = width(tsugie, small);
    EXPECT_EQ(width(tsugie, small), first);
    EXPECT_GT(first, 0);
}

TEST_F(Text, InkStaysInsideTheLineBox) {
    const char* texts[] = {o, ha, kanryo, tsugie, "12'34\"56", "+10sec", "gjpqy|[]_^`", "\x81\x60\x81\x5C"};
    for (int size : {12, 24, 34, 80}) {
        int font = kitCreateFont(nullptr, size, -1, kitFontAntialias4x4, -1, -1, 0, -1);
        ASSERT_GE(font, 0);
        for (const char* text : texts) {
            kitClearDrawTarget();
            const int x = 50, y = 60;
            int w = width(text, font);
            kitDrawString(x, y, text, white, font, 0, 0);
            int ink = 0;
            for (int py = 0; py < H; ++py)
                for (int px = 0; px < W; ++px)
                    if (kitFramePixels()[py * W + px] != 0) {
                        ++ink;
                        EXPECT_TRUE(px >= x && px < x + w && py >= y && py < y + size)
                            << "size " << size << " text " << text << " ink at " << px << "," << py;
                    }
            EXPECT_GT(ink, 0) << "size " << size << " text " << text;
        }
    }
}

TEST_F(Text, CoverageBlendsInSeventeenLevels) {
    kitDrawString(10, 10, kanryo, white, kana, 0, 0);
    std::vector<bool> seen(17);
    for (std::uint32_t p : snapshot()) {
        std::uint32_t r = p >> 16 & 0xFF;
        ASSERT_TRUE(p == (r << 16 | r << 8 | r)) << std::hex << p;  // grey: white over black
        int level = -1;
        for (int l = 0; l <= 16; ++l)
            if ((255u * l + 8) / 16 == r) level = l;
        ASSERT_GE(level, 0) << r;
        seen[level] = true;
    }
    EXPECT_TRUE(seen[16]);
    EXPECT_GE(std::count(seen.begin() + 1, seen.end() - 1, true), 8);  // anti-aliased edges

    // Over a coloured background each channel mixes as level/16 of the text's colour,
    // rounded: (text * level + background * (16 - level) + 8) / 16.
    auto levels = snapshot();
    kitDrawBox(0, 0, W, H, 0x3366F0, 1);
    kitDrawString(10, 10, kanryo, 0xC01080, kana, 0, 0);
    auto mixed = snapshot();
    for (int i = 0; i < W * H; ++i) {
        std::uint32_t level = 0;
        while ((255u * level + 8) / 16 != (levels[i] & 0xFF)) ++level;
        std::uint32_t expected = 0;
        for (int shift : {16, 8, 0}) {
            std::uint32_t text = 0xC01080u >> shift & 0xFF, background = 0x3366F0u >> shift & 0xFF;
            expected |= (text * level + background * (16 - level) + 8) / 16 << shift;
        }
        ASSERT_EQ(mixed[i], expected) << "pixel " << i % W << "," << i / W << " level " << level;
    }
}

TEST_F(Text, BrightnessScalesTheText) {
    kitDrawString(10, 10, kanryo, white, kana, 0, 0);
    auto full = snapshot();
    kitClearDrawTarget();
    kitSetDrawBrightness(0, 255, 128);
    kitDrawString(10, 10, kanryo, white, kana, 0, 0);
    auto dimmed = snapshot();
    for (int i = 0; i < W * H; ++i) {
        std::uint32_t g = full[i] & 0xFF;
        int level = 0;
        for (int l = 0; l <= 16; ++l)
            if ((255u * l + 8) / 16 == g) level = l;
        std::uint32_t expected = g << 8 | (128u * level + 8) / 16;
        ASSERT_EQ(dimmed[i], expected) << i;
    }
}

TEST_F(Text, ClippedAtEveryEdge) {
    const int x0 = 100, y0 = 100;
    kitDrawString(x0, y0, kanryo, white, kana, 0, 0);
    auto reference = snapshot();
    // Also where the first glyph's cell lies wholly left of the frame, or the line's box
    // wholly above it.
    const int places[][2] = {{-20, 5}, {5, -20}, {620, 5}, {5, 460}, {-30, -30}, {610, 455}, {-40, 5}, {5, -34}};
    for (const auto& at : places) {
        kitClearDrawTarget();
        kitDrawString(at[0], at[1], kanryo, white, kana, 0, 0);
        auto shot = snapshot();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                int rx = x - at[0] + x0, ry = y - at[1] + y0;
                bool inside = rx >= 0 && rx < W && ry >= 0 && ry < H;
                ASSERT_EQ(shot[y * W + x], inside ? reference[ry * W + rx] : 0u) << at[0] << "," << at[1];
            }
    }
    kitClearDrawTarget();
    for (int x : {INT_MIN, INT_MAX, -100000})
        for (int y : {INT_MIN, INT_MAX, 100000}) EXPECT_EQ(kitDrawString(x, y, kanryo, white, kana, 0, 0), 0);
    EXPECT_EQ(snapshot(), std::vector<std::uint32_t>(W * H, 0));
}

TEST_F(Text, FormattedStringDrawsLikeTheString) {
    kitDrawString(64, 433, "01'02\"03", white, kana, 0, 0);
    auto plain = snapshot();
    kitClearDrawTarget();
    EXPECT_EQ(kitDrawFormatString(64, 433, white, kana, "%02d'%02d\"%02d", 1, 2, 3), 0);
    EXPECT_EQ(snapshot(), plain);

    // A result longer than the buffer is cut, not overrun.
    std::string longText(1000, 'x');
    EXPECT_EQ(kitDrawFormatString(0, 0, white, small, "%s", longText.c_str()), 0);
}

// ---- face files and their kana --------------------------------------------------------

// fontconfig's character sets tell the kana, by family and for the face found in its place.
TEST(FaceFiles, KanaAsFontconfigCountsThem) {
    struct Case {
        const char* family;
        const char* fileHas;  // a part of the face file's path (IPA's may be a link of another name)
        bool hasKana;
    };
    const Case cases[] = {
        {"IPAGothic", "", true},
        {"DejaVu Sans", "DejaVuSans", false},
        {"No Such Family", "", true},  // the best face for Japanese, one with kana
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        KitFaceFile file;
        ASSERT_TRUE(kitFindFaceFile(c.family, file));
        EXPECT_NE(file.path.find(c.fileHas), std::string::npos) << file.path;
        EXPECT_EQ(file.hasKana, c.hasKana);
    }
}

// Run last: it closes the fonts the other tests share.
TEST(FontRelease, OldHandlesGoBadAndNewFontsWork) {
    int font = kitCreateFont(nullptr, 20, -1, kitFontAntialias4x4, -1, -1, 0, -1);
    ASSERT_GE(font, 0);
    kitReleaseFonts();
    EXPECT_EQ(kitMeasureString(o, 2, font, 0), -1);
    int again = kitCreateFont(nullptr, 20, -1, kitFontAntialias4x4, -1, -1, 0, -1);
    ASSERT_GE(again, 0);
    EXPECT_EQ(kitMeasureString(o, 2, again, 0), 20);
    kitReleaseFonts();
}

}  // namespace
