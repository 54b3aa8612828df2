// How fonts and glyphs come to be: the default face looked up ahead on a thread or on
// first use, fonts of one size sharing their glyphs, glyphs measured first and inked
// later in spare time. Every way gives the same widths and the same pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_frame.h"
#include "kit/kit_glyph.h"

namespace {

constexpr KitColour white = 0xFFFFFF;

// おはよう, 完了 and two ASCII signs.
const char* const text = "\x82\xA8\x82\xCD\x82\xE6\x82\xA4\x8A\xAE\x97\xB9+5";

int createFont(int size) { return kitCreateFont(nullptr, size, -1, kitFontAntialias4x4, -1, -1, 0, -1); }

int width(int font) { return kitMeasureString(text, static_cast<int>(std::strlen(text)), font, 0); }

std::vector<std::uint32_t> drawn(int font) {
    kitClearDrawTarget();
    kitDrawString(7, 11, text, white, font, 0, 0);
    const std::uint32_t* p = kitFramePixels();
    return {p, p + kitScreenWidth * kitScreenHeight};
}

// Each test starts and ends without fonts and without a lookup.
class FontMaking : public ::testing::Test {
protected:
    void SetUp() override { kitReleaseFonts(); }
    void TearDown() override { kitReleaseFonts(); }

    struct Reference {
        int width = 0;
        std::vector<std::uint32_t> pixels;
    };
    // The text in a font made the plain way: no lookup ahead, drawn at once.
    static Reference reference(int size) {
        kitReleaseFonts();
        Reference made;
        int font = createFont(size);
        EXPECT_GE(font, 0);
        made.pixels = drawn(font);
        made.width = width(font);
        kitReleaseFonts();
        return made;
    }
};

TEST_F(FontMaking, LookupStartedAheadGivesTheSameFont) {
    const Reference plain = reference(34);

    kitStartFontLookup();
    kitStartFontLookup();  // a second start while one runs changes nothing
    int font = createFont(34);
    ASSERT_GE(font, 0);
    EXPECT_EQ(width(font), plain.width);
    EXPECT_EQ(drawn(font), plain.pixels);
    EXPECT_GE(createFont(24), 0);  // later fonts use the same face
}

TEST_F(FontMaking, LookupReleasedBeforeItIsTakenLeavesNothingBehind) {
    kitStartFontLookup();
    kitReleaseFonts();  // waits for the thread and closes what it opened
    EXPECT_EQ(kitMeasureString(text, 2, 0, 0), -1);
    int font = createFont(20);  // looked up again, here
    ASSERT_GE(font, 0);
    EXPECT_GT(width(font), 0);
}

TEST_F(FontMaking, FontsOfOneSizeMeasureAndDrawAlike) {
    int first = createFont(34), other = createFont(24), second = createFont(34);
    ASSERT_GE(first, 0);
    ASSERT_GE(other, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(width(first), width(second));
    EXPECT_EQ(drawn(first), drawn(second));
    EXPECT_NE(width(first), width(other));
}

constexpr int plentyOfTime = 60 * 1000 * 1000;

TEST_F(FontMaking, MeasuredGlyphsInkedInSpareTimeDrawAsIfInkedAtOnce) {
    const Reference plain = reference(34);

    int font = createFont(34);
    ASSERT_GE(font, 0);
    EXPECT_TRUE(kitInkMeasuredGlyphs(0));  // nothing measured yet
    EXPECT_EQ(width(font), plain.width);
    EXPECT_EQ(width(font), plain.width);
    EXPECT_FALSE(kitInkMeasuredGlyphs(0));  // no time to spare: all still waiting
    EXPECT_TRUE(kitInkMeasuredGlyphs(plentyOfTime));
    EXPECT_EQ(drawn(font), plain.pixels);
}

TEST_F(FontMaking, TextDrawnWhollyOutsideTheFrameLeavesItsGlyphsToSpareTime) {
    const Reference plain = reference(34);

    int font = createFont(34);
    ASSERT_GE(font, 0);
    kitClearDrawTarget();
    for (int y : {-34, kitScreenHeight}) EXPECT_EQ(kitDrawString(7, y, text, white, font, 0, 0), 0);
    EXPECT_EQ(kitDrawString(-plain.width, 11, text, white, font, 0, 0), 0);  // ends at the left edge
    const std::uint32_t* p = kitFramePixels();
    EXPECT_EQ(std::vector<std::uint32_t>(p, p + kitScreenWidth * kitScreenHeight),
              std::vector<std::uint32_t>(kitScreenWidth * kitScreenHeight, 0));
    EXPECT_FALSE(kitInkMeasuredGlyphs(0));  // made for their advances, not inked
    EXPECT_EQ(drawn(font), plain.pixels);
}

TEST_F(FontMaking, MeasuredGlyphsDrawnBeforeSpareTimeAreInkedOnce) {
    const Reference plain = reference(34);

    int font = createFont(34);
    ASSERT_GE(font, 0);
    EXPECT_EQ(width(font), plain.width);
    EXPECT_EQ(drawn(font), plain.pixels);  // inked by the draw
    EXPECT_TRUE(kitInkMeasuredGlyphs(plentyOfTime));  // what waited is done already
    EXPECT_EQ(drawn(font), plain.pixels);
}

TEST_F(FontMaking, ReleasedFontsLeaveNoGlyphWaiting) {
    int font = createFont(34);
    ASSERT_GE(font, 0);
    width(font);
    kitReleaseFonts();
    EXPECT_TRUE(kitInkMeasuredGlyphs(0));
}

}  // namespace
