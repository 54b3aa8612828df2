// The title screen: layout, slide-in, the menu's click rule, the fade-out and the actions.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/screen_driver.h"
#include "ranking/ranking_table.h"

namespace {

constexpr int kEnterClock = 10000;

struct Rect {
    int left, top, right, bottom;
};
// [640 x 480] values of the four items: "説明", "開始", "記録", "終了".
constexpr Rect kItems[4] = {
    {49, 288, 196, 336}, {246, 288, 393, 336}, {443, 288, 590, 336}, {246, 384, 393, 432}};

int centreX(int item) { return (kItems[item].left + kItems[item].right) / 2; }
int centreY(int item) { return (kItems[item].top + kItems[item].bottom) / 2; }

// Which item a frame shows filled, -1 for none; -2 when more than one.
int filledItem(const std::vector<KitCall>& frame) {
    auto fills = filledBoxes(frame);
    if (fills.empty()) return -1;
    if (fills.size() > 1) return -2;
    for (int i = 0; i < 4; ++i)
        if (fills[0].args[0] == kItems[i].left && fills[0].args[1] == kItems[i].top &&
            fills[0].args[2] == kItems[i].right && fills[0].args[3] == kItems[i].bottom)
            return i;
    return -3;
}

int titleTextY(const std::vector<KitCall>& frame) {
    const KitCall* c = findString(frame, "コタルン");
    return c ? static_cast<int>(c->args[1]) : -9999;
}

int titleTextX(const std::vector<KitCall>& frame) {
    const KitCall* c = findString(frame, "コタルン");
    return c ? static_cast<int>(c->args[0]) : -9999;
}

// The id that an enter operation sets, whatever screen stands behind it in this build.
int screenEnteredBy(void (*enter)()) {
    enter();
    int id = currentScreen;
    freshStart();
    return id;
}

class TitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshStart();
        recSetClock(kEnterClock);
        titleEnter();
    }

    std::vector<KitCall> at(int e, int x = 0, int y = 0, bool down = false) {
        return runPass(kEnterClock + e, x, y, down);
    }

    // Slides the title in; the menu is shown from the frame at e = 1000.
    void showMenu() { at(1000); }

    // Presses and releases over `item` once the menu is shown; the release frame's clock.
    int click(int item, int clock = 2000) {
        at(clock - 16, centreX(item), centreY(item), true);
        at(clock, centreX(item), centreY(item), false);
        return clock;
    }
};

TEST_F(TitleTest, InitMakesFontsAndMeasuresOnce) {
    auto fonts = recCallsOf("CreateFont");
    ASSERT_GE(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].text, "");  // no face name: the default face
    EXPECT_EQ(fonts[0].args, (std::vector<long long>{80, -1, 18, -1, -1, 0, -1, fonts[0].args[7]}));
    EXPECT_EQ(fonts[1].args[0], 40);
    auto measures = recCallsOf("MeasureString");
    ASSERT_GE(measures.size(), 5u);
    EXPECT_EQ(measures[0].text, "コタルン");
    EXPECT_EQ(measures[0].args[0], 8);  // its byte length
    EXPECT_EQ(measures[1].text, "説明");
    EXPECT_EQ(measures[4].text, "終了");

    recClearCalls();
    for (int e = 0; e <= 1100; e += 100) at(e, centreX(1), centreY(1));
    EXPECT_TRUE(recCallsOf("CreateFont").empty());
    EXPECT_TRUE(recCallsOf("MeasureString").empty());
}

TEST_F(TitleTest, MenuLayout) {
    showMenu();
    auto frame = at(1016);
    auto boxes = outlineBoxes(frame);
    ASSERT_EQ(boxes.size(), 4u);
    const char* labels[4] = {"説明", "開始", "記録", "終了"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(labels[i]);
        EXPECT_EQ(boxes[i].args, (std::vector<long long>{kItems[i].left, kItems[i].top,
                                                          kItems[i].right, kItems[i].bottom,
                                                          0xFFFFFF, 0}));
        const KitCall* label = findString(frame, labels[i]);
        ASSERT_NE(label, nullptr);
        // Two double-byte characters at 40 px: 80 px wide, centred; 4 px below the top.
        EXPECT_EQ(label->args[0], centreX(i) - 40);
        EXPECT_EQ(label->args[1], kItems[i].top + 4);
        EXPECT_EQ(label->args[2], 0xFFFFFF);
    }
    const KitCall* title = findString(frame, "コタルン");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->args[0], (640 - 4 * 80) / 2);
    EXPECT_EQ(title->args[1], 80);
}

struct SlideCase {
    int e;
    int titleY;
    bool menu;
};

void PrintTo(const SlideCase& c, std::ostream* os) { *os << "e=" << c.e; }

class TitleSlideTest : public TitleTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(TitleSlideTest, TitleSlidesDownAndRestsAt80) {
    // The cursor over "開始" all along: the first menu frame still shows nothing filled.
    auto frame = at(GetParam().e, centreX(1), centreY(1));
    EXPECT_EQ(titleTextX(frame), (640 - 4 * 80) / 2);  // straight down, centred
    EXPECT_EQ(titleTextY(frame), GetParam().titleY);
    EXPECT_EQ(outlineBoxes(frame).size(), GetParam().menu ? 4u : 0u);
    EXPECT_TRUE(filledBoxes(frame).empty());
    EXPECT_TRUE(recCallsOf(frame, "SetDrawBrightness").empty());
}

INSTANTIATE_TEST_SUITE_P(Edges, TitleSlideTest,
                         ::testing::Values(SlideCase{0, -80, false}, SlideCase{16, -78, false},
                                           SlideCase{500, 0, false}, SlideCase{999, 79, false},
                                           SlideCase{1000, 80, true},
                                           SlideCase{60000, 80, true}));

TEST_F(TitleTest, SlideInSpansTheClockWrap) {
    // The clock counts in 31 bits: 2147483647 is followed by 0.
    recSetClock(2147483000);
    titleEnter();
    auto frame = runPass(200, 0, 0, false);  // 648 + 200 ms after entry
    EXPECT_EQ(titleTextY(frame), -80 + 160 * 848 / 1000);
    frame = runPass(400, 0, 0, false);
    EXPECT_EQ(titleTextY(frame), 80);
}

TEST_F(TitleTest, HoverFillFollowsTheCursorFromTheFrameAfterTheSlideIn) {
    at(1000, centreX(2), centreY(2));
    EXPECT_EQ(filledItem(at(1016, centreX(2), centreY(2))), 2);
    EXPECT_EQ(filledItem(at(1032, centreX(3), centreY(3), true)), 3);
    EXPECT_EQ(filledItem(at(1048, 5, 5, true)), -1);
    EXPECT_EQ(filledItem(at(1064, centreX(0), centreY(0), true)), 0);
}

// Mouse positions, one per frame after the menu is shown; the button is held on a frame
// marked down. What fires, if anything.
struct ClickCase {
    const char* name;
    std::vector<std::pair<int, int>> positions;
    std::vector<bool> down;
    int fired;  // item index, -1 for nothing
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class TitleClickTest : public TitleTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(TitleClickTest, FiresOnlyOnAReleaseOverThePressedItem) {
    showMenu();
    const ClickCase& c = GetParam();
    std::vector<KitCall> frame;
    for (size_t i = 0; i < c.positions.size(); ++i)
        frame = at(1016 + 16 * static_cast<int>(i), c.positions[i].first, c.positions[i].second,
                   c.down[i]);
    EXPECT_EQ(buttonSoundsPlayed(), c.fired >= 0 ? 1 : 0);
    // Fired or not, the next frame tells: a fade-out keeps the fired item filled wherever
    // the cursor goes; otherwise nothing is filled away from the items.
    auto next = at(1016 + 16 * static_cast<int>(c.positions.size()), 5, 5);
    EXPECT_EQ(filledItem(next), c.fired);
    EXPECT_EQ(brightnessCalls(next).empty(), c.fired < 0);
}

const std::pair<int, int> kOnStart = {300, 310};
const std::pair<int, int> kOnHelp = {100, 310};
const std::pair<int, int> kOutside = {220, 310};

INSTANTIATE_TEST_SUITE_P(
    Rule, TitleClickTest,
    ::testing::Values(
        ClickCase{"PressAndReleaseOnAnItem", {kOnStart, kOnStart}, {true, false}, 1},
        ClickCase{"HeldThenReleased", {kOnStart, kOnStart, kOnStart, kOnStart}, {true, true, true, false}, 1},
        ClickCase{"ReleasedOnAnotherItem", {kOnHelp, kOnStart}, {true, false}, -1},
        ClickCase{"PressedOutsideReleasedInside", {kOutside, kOnStart}, {true, false}, -1},
        ClickCase{"ReleasedOutside", {kOnStart, kOutside}, {true, false}, -1},
        ClickCase{"LeftAndCameBack", {kOnStart, kOutside, kOnStart}, {true, true, false}, 1},
        ClickCase{"TopLeftCornerIsInside", {{246, 288}, {246, 288}}, {true, false}, 1},
        ClickCase{"BottomRightCornerIsInside", {{393, 336}, {393, 336}}, {true, false}, 1},
        ClickCase{"QuitBottomRightCorner", {{393, 432}, {393, 432}}, {true, false}, 3},
        ClickCase{"OneLeftOfTheLeftEdge", {{245, 300}, {245, 300}}, {true, false}, -1},
        ClickCase{"OneAboveTheTopEdge", {{300, 287}, {300, 287}}, {true, false}, -1},
        ClickCase{"OneRightOfTheRightEdge", {{394, 300}, {394, 300}}, {true, false}, -1},
        ClickCase{"OneBelowTheBottomEdge", {{300, 337}, {300, 337}}, {true, false}, -1},
        ClickCase{"NoPressOnlyHover", {kOnStart, kOnStart}, {false, false}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TitleTest, PressDuringTheSlideInFiresNothing) {
    at(900, centreX(1), centreY(1), true);  // pressed while sliding
    at(1000, centreX(1), centreY(1), true);
    at(1016, centreX(1), centreY(1), true);
    at(1032, centreX(1), centreY(1), false);
    EXPECT_EQ(buttonSoundsPlayed(), 0);
    EXPECT_TRUE(brightnessCalls(at(1048)).empty());
}

TEST_F(TitleTest, FadeOutEdgesAndTheBlackFrame) {
    showMenu();
    int fired = click(0);
    auto firing = recFrame(recPresentCount());
    EXPECT_EQ(filledItem(firing), 0);
    // Already in the fade-out, still at full brightness.
    EXPECT_EQ(brightnessCalls(firing), (std::vector<int>{255, 255}));

    struct Edge {
        int e;
        int level;
    };
    for (Edge edge : {Edge{16, 247}, Edge{250, 128}, Edge{499, 1}}) {
        SCOPED_TRACE(edge.e);
        // The cursor has left the item and the button is pressed again: nothing changes.
        auto frame = runPass(kEnterClock + fired + edge.e, centreX(3), centreY(3), edge.e == 250);
        EXPECT_EQ(brightnessCalls(frame), (std::vector<int>{edge.level, 255}));
        for (int b : drawBrightnesses(frame)) EXPECT_EQ(b, edge.level);
        EXPECT_EQ(filledItem(frame), 0);
        EXPECT_EQ(currentScreen, screenTitle);
    }
    // Released over "終了" during the fade-out: no second firing.
    EXPECT_EQ(buttonSoundsPlayed(), 1);

    auto black = runPass(kEnterClock + fired + 500, centreX(3), centreY(3), false);
    EXPECT_EQ(currentScreen, screenHelp);  // the action ran in this frame's update
    EXPECT_EQ(brightnessCalls(black), (std::vector<int>{0, 255}));
    for (int b : drawBrightnesses(black)) EXPECT_EQ(b, 0);
    EXPECT_NE(findString(black, "コタルン"), nullptr);
    EXPECT_EQ(filledItem(black), 0);
}

TEST_F(TitleTest, QuitItemRequestsTheQuit) {
    showMenu();
    int fired = click(3);
    at(fired + 499);
    EXPECT_EQ(currentScreen, screenTitle);
    at(fired + 501);  // a late frame ends the fade-out just as well
    EXPECT_EQ(currentScreen, screenQuit);
}

TEST_F(TitleTest, StartAndRankingItemsRunTheirActions) {
    int playId = screenEnteredBy(startGame);
    int rankingId = screenEnteredBy(rankingViewEnter);
    recSetClock(kEnterClock);
    titleEnter();

    showMenu();
    int fired = click(1);
    runPass(kEnterClock + fired + 500, 0, 0, false);
    EXPECT_EQ(currentScreen, playId);

    freshStart();
    recSetClock(kEnterClock);
    titleEnter();
    newEntryIndex = 4;
    showMenu();
    fired = click(2);
    runPass(kEnterClock + fired + 500, 0, 0, false);
    EXPECT_EQ(newEntryIndex, -1);  // loaded for viewing: nothing inserted
    EXPECT_EQ(currentScreen, rankingId);
}

TEST_F(TitleTest, EnteringAgainRestartsTheSlideInAndForgetsThePress) {
    showMenu();
    at(1016, centreX(1), centreY(1), true);  // pressed on "開始", not yet released
    recSetClock(kEnterClock + 5000);
    titleEnter();
    auto first = runPass(kEnterClock + 5016, centreX(1), centreY(1), true);
    EXPECT_EQ(titleTextY(first), -78);
    EXPECT_TRUE(outlineBoxes(first).empty());
    runPass(kEnterClock + 6000, centreX(1), centreY(1), true);
    runPass(kEnterClock + 6016, centreX(1), centreY(1), false);
    EXPECT_EQ(buttonSoundsPlayed(), 0);
}

}  // namespace
