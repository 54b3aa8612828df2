// Shapes in the real frame buffer, pixel by pixel, against plain reference models.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_frame.h"

namespace {

constexpr int W = kitScreenWidth;
constexpr int H = kitScreenHeight;
constexpr KitColour red = 0xFF0000;
constexpr KitColour white = 0xFFFFFF;

using Pixels = std::set<std::pair<int, int>>;  // (x, y)

// Pixels are stored row by row, W per row, as 0xRRGGBB values; 0 is black, which SetUp clears the
// whole frame to.
std::uint32_t pixelAt(int x, int y) { return kitFramePixels()[y * W + x]; }

// Every non-black pixel; with the frame cleared first, these are exactly the pixels the shape drew
// in a colour other than black.
Pixels litPixels() {
    Pixels lit;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (pixelAt(x, y) != 0) lit.insert({x, y});
    return lit;
}

// Takes long long so reference points far outside the frame are handled without overflow; points
// off the frame are dropped, which models the kit's clipping.
void addClipped(Pixels& out, long long x, long long y) {
    if (x >= 0 && x < W && y >= 0 && y < H) out.insert({static_cast<int>(x), static_cast<int>(y)});
}

// The half-open area left ≤ x < right, top ≤ y < bottom, either whole or only its first and last
// rows and columns; an empty or inverted range yields nothing since the loops never run. (10, 20,
// 15, 24) gives 5 × 4 = 20 pixels.
Pixels referenceBox(int left, int top, int right, int bottom, bool filled) {
    Pixels out;
    for (long long y = top; y < bottom; ++y)
        for (long long x = left; x < right; ++x)
            if (filled || x == left || x == right - 1 || y == top || y == bottom - 1) addClipped(out, x, y);
    return out;
}

// Every step of the major axis, the minor offset rounded half up, computed directly.
Pixels referenceLine(int x1, int y1, int x2, int y2) {
    Pixels out;
    long long dx = x2 - x1, dy = y2 - y1;
    long long major = std::max(std::llabs(dx), std::llabs(dy));
    if (major == 0) {
        addClipped(out, x1, y1);
        return out;
    }
    bool xMajor = std::llabs(dx) >= std::llabs(dy);
    long long minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    for (long long i = 0; i <= major; ++i) {
        // The minor offset is i × minor / major rounded half up: for (10, 10) to (47, 23), major
        // 37 and minor 13, i = 3 gives (78 + 37) / 74 = 1.
        long long offset = (2 * i * minor + major) / (2 * major);
        long long x = x1 + (xMajor ? (dx < 0 ? -i : i) : (dx < 0 ? -offset : offset));
        long long y = y1 + (xMajor ? (dy < 0 ? -offset : offset) : (dy < 0 ? -i : i));
        addClipped(out, x, y);
    }
    return out;
}

// The textbook midpoint circle with its incremental decision variable.
Pixels referenceCircle(long long cx, long long cy, long long r) {
    Pixels out;
    // Each step plots the eight reflections of (x, y) and stops once x passes y. Radius 0 plots
    // only the centre; radius 1 plots the four axis points, then d becomes 3 and y drops to 0,
    // ending the loop; a negative radius never enters the loop.
    long long x = 0, y = r, d = 1 - r;
    while (x <= y) {
        for (auto [px, py] : {std::pair{x, y}, std::pair{y, x}}) {
            addClipped(out, cx + px, cy + py), addClipped(out, cx - px, cy + py);
            addClipped(out, cx + px, cy - py), addClipped(out, cx - px, cy - py);
        }
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
    }
    return out;
}

class Draw : public ::testing::Test {
protected:
    // Brightness is state that persists across draws, so each test starts and ends at full
    // brightness, set before the frame is cleared.
    void SetUp() override {
        kitSetDrawBrightness(255, 255, 255);
        kitClearDrawTarget();
    }
    void TearDown() override { kitSetDrawBrightness(255, 255, 255); }
};

TEST_F(Draw, ClearMakesEverythingBlack) {
    kitDrawBox(0, 0, W, H, white, 1);
    EXPECT_EQ(kitClearDrawTarget(), 0);
    EXPECT_TRUE(litPixels().empty());
}

TEST_F(Draw, PackColour) {
    EXPECT_EQ(kitPackColour(255, 0, 0), 0xFF0000u);
    EXPECT_EQ(kitPackColour(64, 64, 64), 0x404040u);
    EXPECT_EQ(kitPackColour(1, 2, 3), 0x010203u);
    EXPECT_EQ(kitPackColour(-5, 300, 128), 0x00FF80u);  // out-of-range channels are clamped
}

TEST_F(Draw, FilledBoxCoversLeftToRightMinusOne) {
    kitDrawBox(10, 20, 15, 24, red, 1);
    EXPECT_EQ(litPixels(), referenceBox(10, 20, 15, 24, true));
    EXPECT_EQ(litPixels().size(), 20u);
    EXPECT_EQ(pixelAt(10, 20), red);
    EXPECT_EQ(pixelAt(14, 23), red);
    EXPECT_EQ(pixelAt(15, 23), 0u);
    EXPECT_EQ(pixelAt(14, 24), 0u);
}

TEST_F(Draw, OutlineIsTheBorderOfTheSameArea) {
    // The play screen's done button: right and bottom edges at 575 and 469.
    kitDrawBox(384, 430, 576, 470, white, 0);
    EXPECT_EQ(litPixels(), referenceBox(384, 430, 576, 470, false));
    EXPECT_EQ(pixelAt(384, 430), white);
    EXPECT_EQ(pixelAt(575, 469), white);
    EXPECT_EQ(pixelAt(576, 469), 0u);
    EXPECT_EQ(pixelAt(575, 470), 0u);
    EXPECT_EQ(pixelAt(385, 431), 0u);  // inside stays untouched
}

TEST_F(Draw, ThinBoxes) {
    for (int filled : {0, 1}) {
        kitClearDrawTarget();
        kitDrawBox(5, 5, 6, 9, red, filled);  // one pixel wide
        EXPECT_EQ(litPixels(), referenceBox(5, 5, 6, 9, true)) << filled;
        kitClearDrawTarget();
        kitDrawBox(5, 5, 9, 6, red, filled);  // one pixel tall
        EXPECT_EQ(litPixels(), referenceBox(5, 5, 9, 6, true)) << filled;
    }
}

// Zero-width, zero-height and inverted boxes, including one whose right edge is INT_MIN, draw
// nothing but still return 0.
TEST_F(Draw, DegenerateOrInvertedBoxesDrawNothing) {
    const int boxes[][4] = {{10, 10, 10, 20}, {10, 10, 20, 10}, {20, 10, 10, 20},
                            {10, 20, 20, 10}, {INT_MAX, 0, INT_MIN, H}};
    for (const auto& b : boxes)
        for (int filled : {0, 1}) {
            EXPECT_EQ(kitDrawBox(b[0], b[1], b[2], b[3], red, filled), 0);
            EXPECT_TRUE(litPixels().empty()) << b[0] << "," << b[1] << "," << b[2] << "," << b[3];
        }
}

// Boxes partly off each edge, wholly off screen, covering the frame, and single corner pixels; the
// result must equal the reference area clipped to the frame.
TEST_F(Draw, BoxesClipAtEveryEdge) {
    const int boxes[][4] = {
        {-5, 100, 10, 110},   {630, 100, 650, 110},  {100, -5, 110, 10},   {100, 470, 110, 490},
        {-10, -10, 650, 490}, {-100, -100, -1, -1},  {W, H, W + 10, H + 10}, {-20, 10, 0, 30},
        {639, 479, 640, 480}, {0, 0, 1, 1},
    };
    for (const auto& b : boxes)
        for (int filled : {0, 1}) {
            kitClearDrawTarget();
            kitDrawBox(b[0], b[1], b[2], b[3], red, filled);
            EXPECT_EQ(litPixels(), referenceBox(b[0], b[1], b[2], b[3], filled))
                << b[0] << "," << b[1] << "," << b[2] << "," << b[3] << " filled " << filled;
        }
}

TEST_F(Draw, HugeBoxesClipWithoutOverflow) {
    kitDrawBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, red, 1);
    EXPECT_EQ(litPixels().size(), static_cast<std::size_t>(W * H));
    kitClearDrawTarget();
    kitDrawBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, red, 0);  // every edge lies off screen
    EXPECT_TRUE(litPixels().empty());
    kitDrawBox(INT_MIN, 10, 20, INT_MAX, red, 0);  // only its top and right edges show
    // The reference uses -1 and H + 1 for the off-screen left and bottom edges, leaving the top
    // row y = 10 for x 0 to 19 and the right column x = 19 from y = 10 down.
    EXPECT_EQ(litPixels(), referenceBox(-1, 10, 20, H + 1, false));
}

// Both endpoints are lit and the count is the major length plus 1, so the line has exactly one
// pixel per step of the major axis, in either direction.
TEST_F(Draw, LinesMatchBresenhamWithBothEnds) {
    const int lines[][4] = {
        {10, 10, 10, 10}, {10, 10, 20, 10}, {20, 10, 10, 10}, {10, 10, 10, 30},  {10, 30, 10, 10},
        {0, 0, 50, 50},   {50, 0, 0, 50},   {10, 10, 47, 23}, {47, 23, 10, 10},  {10, 10, 23, 47},
        {23, 47, 10, 10}, {5, 40, 60, 3},   {300, 200, 301, 260}, {1, 1, 100, 2},
    };
    for (const auto& l : lines) {
        kitClearDrawTarget();
        EXPECT_EQ(kitDrawLine(l[0], l[1], l[2], l[3], red, 1), 0);
        Pixels lit = litPixels();
        EXPECT_EQ(lit, referenceLine(l[0], l[1], l[2], l[3])) << l[0] << "," << l[1] << "," << l[2] << "," << l[3];
        EXPECT_TRUE(lit.count({l[0], l[1]}) && lit.count({l[2], l[3]}));
        std::size_t steps = std::max(std::abs(l[2] - l[0]), std::abs(l[3] - l[1])) + 1;
        EXPECT_EQ(lit.size(), steps);
    }
}

TEST_F(Draw, CrossMarkLines) {
    // A judge cross of radius 18 around a cell centre: both diagonals, corners included.
    kitDrawLine(20 - 18, 20 - 18, 20 + 18, 20 + 18, red, 1);
    kitDrawLine(20 + 18, 20 - 18, 20 - 18, 20 + 18, red, 1);
    // Every pixel of both diagonals, from offset -18 to 18, is lit: 37 per diagonal.
    for (int k = -18; k <= 18; ++k) {
        EXPECT_EQ(pixelAt(20 + k, 20 + k), red);
        EXPECT_EQ(pixelAt(20 - k, 20 + k), red);
    }
    EXPECT_EQ(litPixels().size(), 2u * 37 - 1);  // they share the centre
}

// Clipped lines must light exactly the on-frame pixels of the unclipped walk, so clipping may not
// shift where the minor offset steps.
TEST_F(Draw, LinesClipAtEveryEdge) {
    const int lines[][4] = {
        {-50, 100, 50, 120}, {600, 100, 700, 130}, {100, -40, 120, 40}, {100, 450, 130, 530},
        {-100, -80, 700, 560}, {700, -30, -60, 500}, {-10, -10, -1, -50}, {650, 10, 700, 10},
        {-1000, 240, 1000, 241}, {320, -1000, 321, 1000},
    };
    for (const auto& l : lines) {
        kitClearDrawTarget();
        kitDrawLine(l[0], l[1], l[2], l[3], red, 1);
        EXPECT_EQ(litPixels(), referenceLine(l[0], l[1], l[2], l[3])) << l[0] << "," << l[1] << "," << l[2] << "," << l[3];
    }
}

TEST_F(Draw, HugeLinesClipWithoutOverflowOrLongLoops) {
    kitDrawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, red, 1);  // the exact diagonal
    // The endpoint differences exceed int range; with slope exactly 1, the visible pixels are (k,
    // k) for each row k.
    Pixels diagonal;
    for (int k = 0; k < H; ++k) diagonal.insert({k, k});
    EXPECT_EQ(litPixels(), diagonal);

    kitClearDrawTarget();
    kitDrawLine(INT_MIN, 100, INT_MAX, 100, red, 1);
    EXPECT_EQ(litPixels(), referenceBox(0, 100, W, 101, true));

    kitClearDrawTarget();
    // A vertical line at x = INT_MAX and a near-vertical one at x INT_MIN or INT_MIN + 1 both lie
    // off screen and light nothing.
    kitDrawLine(INT_MAX, INT_MIN, INT_MAX, INT_MAX, red, 1);
    kitDrawLine(INT_MIN, INT_MIN, INT_MIN + 1, INT_MAX, red, 1);
    EXPECT_TRUE(litPixels().empty());
}

// Every radius from 0 to 40 at the frame centre must match the reference pixel for pixel,
// including where octants meet.
TEST_F(Draw, CirclesMatchTheMidpointAlgorithm) {
    for (int r = 0; r <= 40; ++r) {
        kitClearDrawTarget();
        EXPECT_EQ(kitDrawCircle(320, 240, r, red, 0, 1), 0);
        EXPECT_EQ(litPixels(), referenceCircle(320, 240, r)) << "radius " << r;
    }
}

TEST_F(Draw, CirclePointsAndSymmetry) {
    kitDrawCircle(100, 100, 0, red, 0, 1);
    EXPECT_EQ(litPixels(), (Pixels{{100, 100}}));  // radius 0 is one pixel

    kitClearDrawTarget();
    kitDrawCircle(100, 100, 18, red, 0, 1);
    Pixels lit = litPixels();
    for (auto p : {std::pair{118, 100}, {82, 100}, {100, 118}, {100, 82}}) EXPECT_TRUE(lit.count(p));
    // Every lit point's eight reflections about the centre are lit too.
    for (auto [x, y] : lit) {
        int dx = x - 100, dy = y - 100;
        for (auto [sx, sy] : {std::pair{dx, dy}, {-dx, dy}, {dx, -dy}, {-dx, -dy}, {dy, dx}, {-dy, dx}, {dy, -dx}, {-dy, -dx}})
            EXPECT_TRUE(lit.count({100 + sx, 100 + sy})) << dx << "," << dy;
    }
    EXPECT_EQ(pixelAt(100, 100), 0u);  // an outline only

    kitClearDrawTarget();
    // A negative radius draws nothing, as in the reference.
    kitDrawCircle(100, 100, -3, red, 0, 1);
    EXPECT_TRUE(litPixels().empty());
}

TEST_F(Draw, CirclesClipAtEveryEdge) {
    const int circles[][3] = {
        {0, 240, 30}, {639, 240, 30}, {320, 0, 30}, {320, 479, 30}, {-20, -20, 35},
        {660, 500, 40}, {-100, 240, 30}, {320, 240, 500}, {320, 240, 200}, {700, -50, 300},
    };
    for (const auto& c : circles) {
        kitClearDrawTarget();
        kitDrawCircle(c[0], c[1], c[2], red, 0, 1);
        EXPECT_EQ(litPixels(), referenceCircle(c[0], c[1], c[2])) << c[0] << "," << c[1] << " r " << c[2];
    }
}

TEST_F(Draw, HugeCirclesStartAtTheirFirstVisiblePixel) {
    // An arc of a circle a million pixels wide crosses the top of the frame.
    kitDrawCircle(320, 1000100, 1000000, red, 0, 1);
    Pixels lit = litPixels();
    EXPECT_EQ(lit, referenceCircle(320, 1000100, 1000000));
    // The topmost point of that circle: y = 1000100 - 1000000 = 100.
    EXPECT_TRUE(lit.count({320, 100}));

    kitClearDrawTarget();
    // Nothing is lit: a centred radius-INT_MAX circle passes far outside the frame, and the other
    // two have centres far off screen with edges that never reach it.
    kitDrawCircle(320, 240, INT_MAX, red, 0, 1);
    kitDrawCircle(INT_MIN, INT_MAX, INT_MAX, red, 0, 1);
    kitDrawCircle(INT_MAX, 240, 5, red, 0, 1);
    EXPECT_TRUE(litPixels().empty());

    // Its edge through the frame: clipped, and walked only where it is visible.
    kitDrawCircle(INT_MAX, 240, INT_MAX - 320, red, 0, 1);
    // Centre x INT_MAX with radius INT_MAX - 320 puts the leftmost point at x = 320, y = 240.
    EXPECT_EQ(pixelAt(320, 240), red);
}

TEST_F(Draw, BrightnessScalesEveryShape) {
    kitSetDrawBrightness(128, 255, 0);
    // Each channel is scaled by level / 255 and truncated: red 255 × 128 / 255 = 128, green stays
    // 255, and blue at level 0 gives 0, so 0x80FF00.
    KitColour expected = (255 * 128 / 255) << 16 | 255 << 8 | 0;
    kitDrawBox(0, 0, 4, 4, white, 1);
    kitDrawBox(10, 0, 14, 4, white, 0);
    kitDrawLine(20, 0, 30, 5, white, 1);
    kitDrawCircle(50, 50, 10, white, 0, 1);
    for (auto [x, y] : litPixels()) EXPECT_EQ(pixelAt(x, y), expected) << x << "," << y;
    EXPECT_EQ(pixelAt(3, 3), expected);
    EXPECT_EQ(pixelAt(60, 50), expected);

    kitClearDrawTarget();  // stays in force until set again, and rounds down
    kitDrawBox(0, 0, 1, 1, kitPackColour(64, 200, 255), 1);
    // Red 64 × 128 / 255 = 32.1 truncates to 32, green 200 is unchanged, and blue is zeroed.
    EXPECT_EQ(pixelAt(0, 0), kitPackColour(64 * 128 / 255, 200, 0));

    // Brightness 0 turns white into black, which litPixels would not count.
    kitSetDrawBrightness(0, 0, 0);
    kitDrawBox(0, 0, 1, 1, white, 1);
    EXPECT_EQ(pixelAt(0, 0), 0u);

    // At full brightness colours pass unchanged.
    kitSetDrawBrightness(255, 255, 255);
    kitDrawBox(0, 0, 1, 1, kitPackColour(64, 64, 64), 1);
    EXPECT_EQ(pixelAt(0, 0), 0x404040u);
}

}  // namespace
