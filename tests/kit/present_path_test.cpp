// The choice between an OpenGL renderer and copying into the window, made before any
// OpenGL is loaded; the setting that names a way; where the frame lies in the window; the
// caption as COMPOUND_TEXT for WM_NAME.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/kit_internal.h"

namespace {

// The four facts are positional. Going by the case names and the later table, they read: X11, DRI,
// render node, software OpenGL asked. The cases give openGl only with a render node, on Wayland or
// on X with DRI, and without software asked. Otherwise X falls back to xPutImage and Wayland to
// surface.
TEST(PresentPath, RendererOnlyWhereADriverRenders) {
    struct Case {
        const char* machine;
        KitDisplayFacts facts;
        KitPresentPath expected;
    };
    using enum KitPresentPath;
    const Case cases[] = {
        {"X server with DRI and a render node", {true, true, true, false}, openGl},
        {"Wayland with a render node", {false, false, true, false}, openGl},
        {"Xvfb on a machine with a GPU", {true, false, true, false}, xPutImage},
        {"X server with DRI, no render node", {true, true, false, false}, xPutImage},
        {"no GPU at all (Xvfb)", {true, false, false, false}, xPutImage},
        {"Wayland without a render node", {false, false, false, false}, surface},
        {"software OpenGL asked for on X", {true, true, true, true}, xPutImage},
        {"software OpenGL asked for on Wayland", {false, false, true, true}, surface},
    };
    // The machine's description is streamed so a failure names its row.
    for (const Case& c : cases) EXPECT_EQ(kitChoosePresentPath(c.facts), c.expected) << c.machine;
}

// The first argument is checked for "1" or "true"; unset, empty, "0" and "false" do not ask. A
// gallium driver of llvmpipe or softpipe asks on its own, even beside "0"; another driver name
// does not.
TEST(PresentPath, SoftwareOpenGlAskedByTheEnvironment) {
    struct Case {
        const char* libGlAlwaysSoftware;
        const char* galliumDriver;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, false},
        {"", "", false},
        {"1", nullptr, true},
        {"true", nullptr, true},
        {"0", nullptr, false},
        {"false", nullptr, false},
        {nullptr, "llvmpipe", true},
        {nullptr, "softpipe", true},
        {nullptr, "radeonsi", false},
        {"0", "llvmpipe", true},
    };
    // A null pointer is shown as "(unset)" because streaming a null char* is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(kitSoftwareGlAsked(c.libGlAlwaysSoftware, c.galliumDriver), c.expected)
            << (c.libGlAlwaysSoftware ? c.libGlAlwaysSoftware : "(unset)") << " / "
            << (c.galliumDriver ? c.galliumDriver : "(unset)");
}

// Only the exact lowercase names are recognised. "OpenGL", "gl" and " surface" give the default
// plan with settingUnknown set, and asked stays false. A recognised name is tried first, even
// where the default would skip it (opengl on Xvfb without a GPU). The remaining ways follow in
// their default order.
TEST(PresentPath, TheSettingNamesTheWayTriedFirst) {
    struct Case {
        const char* setting;
        bool driverMachine;  // else Xvfb without a GPU
        bool x11;
        std::vector<KitPresentPath> expected;
        bool asked, unknown;
    };
    using enum KitPresentPath;
    const Case cases[] = {
        {nullptr, false, true, {xPutImage, surface}, false, false},
        {"", false, true, {xPutImage, surface}, false, false},
        {nullptr, true, true, {openGl, xPutImage, surface}, false, false},
        {nullptr, true, false, {openGl, surface}, false, false},
        {nullptr, false, false, {surface}, false, false},
        {"opengl", false, true, {openGl, xPutImage, surface}, true, false},
        {"opengl", true, true, {openGl, xPutImage, surface}, true, false},
        {"xputimage", false, true, {xPutImage, surface}, true, false},
        {"xputimage", true, true, {xPutImage, openGl, surface}, true, false},
        {"xputimage", true, false, {xPutImage, openGl, surface}, true, false},
        {"surface", false, true, {surface, xPutImage}, true, false},
        {"surface", true, true, {surface, openGl, xPutImage}, true, false},
        {"OpenGL", false, true, {xPutImage, surface}, false, true},
        {"gl", true, true, {openGl, xPutImage, surface}, false, true},
        {" surface", false, true, {xPutImage, surface}, false, true},
    };
    for (const Case& c : cases) {
        // On X11 a driver machine also has DRI; the render node follows the driver machine, and
        // software OpenGL is never asked here.
        KitDisplayFacts facts {c.x11, c.driverMachine && c.x11, c.driverMachine, false};
        KitPresentPlan plan = kitPlanPresentPaths(c.setting, facts);
        // The plan holds count entries in tries; copying them into a vector lets one comparison
        // check both order and length.
        std::vector<KitPresentPath> tries(plan.tries, plan.tries + plan.count);
        std::string what = std::string(c.setting ? c.setting : "(unset)") + (c.driverMachine ? ", driver" : ", no driver") +
                           (c.x11 ? ", X11" : ", not X11");
        EXPECT_EQ(tries, c.expected) << what;
        EXPECT_EQ(plan.asked, c.asked) << what;
        EXPECT_EQ(plan.settingUnknown, c.unknown) << what;
    }
}

// kitPresentPathName must give the spelling the setting accepts. With all-false facts, the named
// way still comes first and counts as asked.
TEST(PresentPath, EachWayIsNamedAsTheSettingNamesIt) {
    for (KitPresentPath path : {KitPresentPath::openGl, KitPresentPath::xPutImage, KitPresentPath::surface}) {
        KitPresentPlan plan = kitPlanPresentPaths(kitPresentPathName(path), KitDisplayFacts {});
        ASSERT_GE(plan.count, 1);
        EXPECT_EQ(plan.tries[0], path) << kitPresentPathName(path);
        EXPECT_TRUE(plan.asked);
    }
}

// The frame is 640 x 480 and is placed at half the surplus, rounded down, and never below zero.
// For example, 642 gives 1, 641 gives 0, 900 x 700 gives 130,110, and 320 x 240 gives 0,0.
TEST(FramePlace, CentredOneToOneNeverAtANegativeOffset) {
    struct Case {
        int width, height;
        int x, y;
    };
    const Case cases[] = {
        {640, 480, 0, 0},     {641, 480, 0, 0},     {642, 481, 1, 0},   {900, 700, 130, 110},
        {1276, 760, 318, 140}, {800, 600, 80, 60}, {320, 240, 0, 0},   {639, 479, 0, 0},
        {1000, 300, 180, 0},  {300, 1000, 0, 260},  {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Width and height are streamed with each failure.
        KitFramePlace at = kitPlaceFrame(c.width, c.height);
        EXPECT_EQ(at.x, c.x) << c.width << " x " << c.height;
        EXPECT_EQ(at.y, c.y) << c.width << " x " << c.height;
    }
}

// The margins and the frame cover every pixel of the window exactly once.
TEST(FramePlace, MarginsAndFrameTileTheWindow) {
    // The odd surpluses (641, 643 x 483) make the left and right, or top and bottom, margins
    // unequal, and they must still meet the frame without gap or overlap. The smaller windows (320
    // x 240) leave no room for any margin.
    const int sizes[][2] = {{640, 480}, {641, 480}, {640, 481}, {900, 700}, {1276, 760}, {320, 240},
                            {1000, 300}, {300, 1000}, {643, 483}};
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        // One counter per window pixel; a pixel counted twice is an overlap, one never counted a
        // gap.
        std::vector<int> covered(static_cast<std::size_t>(width * height), 0);
        // Cover clips to the window, so a frame larger than the window counts only its visible
        // part.
        auto cover = [&](int x, int y, int w, int h) {
            for (int row = y; row < y + h; ++row)
                for (int column = x; column < x + w; ++column)
                    if (row >= 0 && row < height && column >= 0 && column < width) ++covered[row * width + column];
        };
        KitFramePlace at = kitPlaceFrame(width, height);
        cover(at.x, at.y, 640, 480);
        // There is room for four bands; count says how many kitFrameMargins filled.
        KitBand bands[4];
        int count = kitFrameMargins(width, height, bands);
        for (int i = 0; i < count; ++i) {
            EXPECT_GT(bands[i].width, 0);
            EXPECT_GT(bands[i].height, 0);
            EXPECT_GE(bands[i].x, 0);
            EXPECT_GE(bands[i].y, 0);
            EXPECT_LE(bands[i].x + bands[i].width, width);
            EXPECT_LE(bands[i].y + bands[i].height, height);
            cover(bands[i].x, bands[i].y, bands[i].width, bands[i].height);
        }
        int wrong = 0;
        // Counts pixels covered zero times or more than once.
        for (int n : covered) wrong += n != 1;
        EXPECT_EQ(wrong, 0) << width << " x " << height;
        // A window exactly the frame's size needs no margin band at all.
        if (width == 640 && height == 480) {
            EXPECT_EQ(count, 0);
        }
    }
}

// The expected start is screenStart plus half of (screenLength - length), and never before
// screenStart. For example, 1024 + (800 - 640) / 2 = 1104, while a screen shorter than the window
// gives its own start, 1024 or -640.
TEST(FramePlace, TheWindowStartsCentredButOnTheScreen) {
    struct Case {
        int screenStart, screenLength, length, expected;
    };
    const Case cases[] = {
        {0, 1024, 640, 192}, {0, 768, 480, 144}, {0, 640, 640, 0},    {0, 320, 640, 0},
        {0, 240, 480, 0},    {1024, 800, 640, 1104}, {1024, 320, 640, 1024}, {-640, 640, 640, -640},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kitWindowStart(c.screenStart, c.screenLength, c.length), c.expected)
            << c.screenStart << " + " << c.screenLength << " for " << c.length;
}

// kitShiftJisToCompoundText returns false for text it cannot carry: characters from code page
// 932's own areas, or a lead byte without a valid trail. Two-byte text is wrapped in escape
// sequences and ends back in ASCII. Half-width katakana keep their own bytes after a single
// designation and need no closing sequence.
TEST(WindowName, ShiftJisBecomesCompoundText) {
    struct Case {
        const char* shiftJis;
        const char* compoundText;  // null: the text cannot be carried
    };
    const Case cases[] = {
        {"", ""},
        {"kotarun 1.0", "kotarun 1.0"},
        // コタルン 1.0.1: JIS X 0208 row 5, back to ASCII before the space (as Xlib makes it)
        {"\x83\x52\x83\x5E\x83\x8B\x83\x93 1.0.1", "\x1b$(B%3%?%k%s\x1b(B 1.0.1"},
        // 漢字 (row 20 and 28): ends back in ASCII
        {"\x8A\xBF\x8E\x9A", "\x1b$(B4A;z\x1b(B"},
        // 亜 and 熙: the first and the last kanji of JIS X 0208 (rows 16 and 84)
        {"\x88\x9F\xEA\xA4", "\x1b$(B0!t&\x1b(B"},
        // 髦 (lead 0xE9, the second row of its pair: row 81 cell 88)
        {"\xE9\x98", "\x1b$(Bqx\x1b(B"},
        // half-width ｺﾀ: JIS X 0201 katakana in the right half
        {"\xBA\xC0", "\x1b)I\xBA\xC0"},
        {"a\xBA" "b\x83\x52\xBA", "a\x1b)I\xBA" "b\x1b$(B%3\xBA\x1b(B"},
        // code page 932's own: NEC's ① (row 13), IBM's additions, user-defined
        {"\x87\x40", nullptr},
        {"\xED\x40", nullptr},
        {"\xFA\x40", nullptr},
        {"\xF0\x40", nullptr},
        // a lead byte without its trail, or with a byte that cannot trail
        {"\x83", nullptr},
        {"\x83\x20", nullptr},
    };
    // out is compared only when the case expects text; what a refused conversion leaves in it is
    // not checked.
    for (const Case& c : cases) {
        std::string out;
        bool carried = kitShiftJisToCompoundText(c.shiftJis, out);
        // PrintToString shows the input's bytes escaped, so a failing non-ASCII case stays
        // readable.
        EXPECT_EQ(carried, c.compoundText != nullptr) << testing::PrintToString(std::string(c.shiftJis));
        if (c.compoundText) {
            EXPECT_EQ(out, c.compoundText) << testing::PrintToString(std::string(c.shiftJis));
        }
    }
}

}  // namespace
