// The help screen: the ten lines, the back button, the fades and the click rule.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/screen_driver.h"

namespace {

// Tests treat this clock as time zero on the help screen: at(e) runs its pass at kEnterClock + e,
// so each e below means milliseconds since helpEnter.
constexpr int kEnterClock = 50000;
// The back button "戻る", all bounds inclusive.
constexpr int kLeft = 240, kTop = 405, kRight = 400, kBottom = 451;
// A point well inside the button: 320 lies between 240 and 400, and 428 between 405 and 451.
constexpr int kOnX = 320, kOnY = 428;

// Each test starts from freshStart with the clock at kEnterClock and the help screen just entered.
// The fade and the press timings are then measured from that entry.
class HelpTest : public ::testing::Test {
protected:
    // The clock is set before helpEnter so that the entry reading is kEnterClock. Every e passed
    // to at() depends on that reading.
    void SetUp() override {
        freshStart();
        recSetClock(kEnterClock);
        helpEnter();
    }

    // Runs one pass with the cursor at (x, y) and the left button held or not, and returns only
    // the calls recorded in that pass.
    std::vector<KitCall> at(int e, int x = 0, int y = 0, bool down = false) {
        return runPass(kEnterClock + e, x, y, down);
    }

    // Through the fade-in; the button reacts from e = 516 on.
    void show() { at(500); }

    // The fill counts only when it is the single filled box in the frame and matches the button's
    // rectangle in 0x404040 with a final argument of 1. The outline, by contrast, ends in 0.
    bool backFilled(const std::vector<KitCall>& frame) {
        auto fills = filledBoxes(frame);
        return fills.size() == 1 &&
               fills[0].args == std::vector<long long>{kLeft, kTop, kRight, kBottom, 0x404040, 1};
    }
};

TEST_F(HelpTest, EnterSwitchesToHelp) { EXPECT_EQ(currentScreen, screenHelp); }

TEST_F(HelpTest, TenLinesInOrderAndTheButton) {
    show();
    auto frame = at(516);
    std::vector<KitCall> strings = recCallsOf(frame, "DrawString");
    // This is an ASSERT and not an EXPECT, because the checks below index strings[10].
    ASSERT_EQ(strings.size(), 11u);  // ten lines and the label
    const std::vector<std::string> lines = {
        "「コタルン」は、「お」「は」を捨てるゲームです。",
        "画面に表示される大量の文字の中から、",
        "素早く「お」「は」を探しだして捨ててください。",
        "文字はクリックすることで捨てることができます。",
        "全ての「お」「は」を捨て終えたと思ったら、",
        "「完了」をクリックしてください。",
        "「お」「は」を捨てそこねた場合は1文字につき10秒、",
        "「お」「は」以外を捨てた場合は1文字につき5秒の",
        "ペナルティがあります。",
        "いいタイムはランキングに記録されます。"};
    const std::vector<int> ys = {34, 68, 102, 137, 171, 205, 240, 274, 308, 342};
    for (size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(strings[k].text, lines[k]);
        // Line 7, 23 double-byte characters and 3 single-byte ones at 24 px, is the
        // widest: (640 - 588)/2.
        EXPECT_EQ(strings[k].args[0], 26);
        EXPECT_EQ(strings[k].args[1], ys[k]);
        EXPECT_EQ(strings[k].args[2], 0xFFFFFF);
    }
    // The digits are single-byte: "1" and "10" in line 7.
    EXPECT_EQ(lstrlenA(lines[6].c_str()), 2 * 23 + 3);

    auto boxes = outlineBoxes(frame);
    ASSERT_EQ(boxes.size(), 1u);
    // The outline is the only unfilled box: white, with a final argument of 0.
    EXPECT_EQ(boxes[0].args, (std::vector<long long>{kLeft, kTop, kRight, kBottom, 0xFFFFFF, 0}));
    // "戻る" at 34 px is 68 wide.
    EXPECT_EQ(strings[10].text, "戻る");
    // The label is centred on x = 320: its 68 px width puts its left edge half of that, 34 px, to
    // the left.
    EXPECT_EQ(strings[10].args[0], 320 - 34);
    EXPECT_EQ(strings[10].args[1], 411);

    auto fonts = recCallsOf("CreateFont");
    // The fourth DrawString argument is a font handle; recFont maps it back to the recorded
    // CreateFont call, or null if no such font exists.
    const RecordingFont* lineFont = recFont(strings[0].args[3]);
    const RecordingFont* labelFont = recFont(strings[10].args[3]);
    ASSERT_NE(lineFont, nullptr);
    ASSERT_NE(labelFont, nullptr);
    // The two fonts differ only in their first argument: 24 for the lines and 34 for the label.
    EXPECT_EQ(lineFont->createArgs, (std::vector<long long>{24, -1, 18, -1, -1, 0, -1}));
    EXPECT_EQ(labelFont->createArgs, (std::vector<long long>{34, -1, 18, -1, -1, 0, -1}));
}

// One sample of the fade-in, taken e ms after entry, with level as the brightness expected on
// every draw in that frame.
struct FadeInCase {
    int e;
    int level;
    bool shown;  // the fade-in is over: the button drawn, no brightness call
};

// Names a failing case by its e value alone.
void PrintTo(const FadeInCase& c, std::ostream* os) { *os << "e=" << c.e; }

class HelpFadeInTest : public HelpTest, public ::testing::WithParamInterface<FadeInCase> {};

TEST_P(HelpFadeInTest, FadesInOver500Ms) {
    // The cursor rests on the button: the frame that ends the fade-in is still unfilled.
    auto frame = at(GetParam().e, kOnX, kOnY);
    // Eleven strings means the ten lines plus the label; while the fade-in runs, the label is not
    // drawn.
    EXPECT_EQ(recCallsOf(frame, "DrawString").size(), GetParam().shown ? 11u : 10u);
    EXPECT_EQ(outlineBoxes(frame).size(), GetParam().shown ? 1u : 0u);
    EXPECT_TRUE(filledBoxes(frame).empty());
    if (GetParam().shown) {
        EXPECT_TRUE(brightnessCalls(frame).empty());
    } else {
        // A frame that is still fading sets its level before drawing and resets it to 255
        // afterwards.
        EXPECT_EQ(brightnessCalls(frame), (std::vector<int>{GetParam().level, 255}));
    }
    // Every draw in the frame carries the expected level; when the list is empty, there is nothing
    // to check.
    for (int b : drawBrightnesses(frame)) EXPECT_EQ(b, GetParam().level);
}

// The levels fit e × 255 / 500 rounded down: 250 gives 127.5, so 127; 499 gives 254.49, so 254. At
// 500 the fade is over.
INSTANTIATE_TEST_SUITE_P(Edges, HelpFadeInTest,
                         ::testing::Values(FadeInCase{0, 0, false}, FadeInCase{250, 127, false},
                                           FadeInCase{499, 254, false}, FadeInCase{500, 255, true},
                                           FadeInCase{520, 255, true}));

TEST_F(HelpTest, FadeOutKeepsTheFillAndReturnsToTheTitle) {
    show();
    // The press comes on the first responsive frame and the release 16 ms later, still over the
    // button; that release fires.
    at(516, kOnX, kOnY, true);
    auto firing = at(532, kOnX, kOnY, false);
    EXPECT_EQ(buttonSoundsPlayed(), 1);
    EXPECT_TRUE(backFilled(firing));
    // Already in the fade-out, at the 255 that the fade-in left.
    EXPECT_EQ(brightnessCalls(firing), (std::vector<int>{255, 255}));

    struct Edge {
        int e;
        int level;
    };
    // The fade-out levels fit 255 − e × 255 / 500 rounded down: 250 gives 255 − 127 = 128, and 499
    // gives 255 − 254 = 1.
    for (Edge edge : {Edge{0, 255}, Edge{250, 128}, Edge{499, 1}}) {
        SCOPED_TRACE(edge.e);
        // The cursor away and the button pressed and released again: nothing changes.
        auto frame = at(532 + edge.e, 5, 5, edge.e == 250);
        EXPECT_EQ(brightnessCalls(frame), (std::vector<int>{edge.level, 255}));
        for (int b : drawBrightnesses(frame)) EXPECT_EQ(b, edge.level);
        EXPECT_TRUE(backFilled(frame));
        EXPECT_EQ(currentScreen, screenHelp);
    }
    EXPECT_EQ(buttonSoundsPlayed(), 1);

    // Five hundred ms after the release, the screen id is already the title's, yet this frame
    // still draws the help screen, at level 0.
    auto black = at(532 + 500, 5, 5);
    EXPECT_EQ(currentScreen, screenTitle);
    EXPECT_EQ(brightnessCalls(black), (std::vector<int>{0, 255}));
    for (int b : drawBrightnesses(black)) EXPECT_EQ(b, 0);
    EXPECT_EQ(recCallsOf(black, "DrawString").size(), 11u);  // the help screen, once more
    EXPECT_TRUE(backFilled(black));

    // The title draws from the next frame on, sliding in afresh.
    auto title = at(532 + 516);
    EXPECT_NE(findString(title, "コタルン"), nullptr);
    EXPECT_TRUE(brightnessCalls(title).empty());
}

// A press point, and whether it lies on the button.
struct HoverCase {
    int x, y;
    bool over;
};

void PrintTo(const HoverCase& c, std::ostream* os) { *os << "(" << c.x << "," << c.y << ")"; }

class HelpHoverTest : public HelpTest, public ::testing::WithParamInterface<HoverCase> {};

// A press at the point fills the button only if the point is inside; a release 16 ms later at the
// same point plays the sound only then.
TEST_P(HelpHoverTest, BoundsAreInclusive) {
    show();
    auto frame = at(516, GetParam().x, GetParam().y, true);
    EXPECT_EQ(backFilled(frame), GetParam().over);
    at(532, GetParam().x, GetParam().y, false);
    EXPECT_EQ(buttonSoundsPlayed(), GetParam().over ? 1 : 0);
}

// The first two cases are opposite corners of the button. The other four are each one pixel past
// an edge: 239, 401, 404 and 452.
INSTANTIATE_TEST_SUITE_P(Edges, HelpHoverTest,
                         ::testing::Values(HoverCase{240, 405, true}, HoverCase{400, 451, true},
                                           HoverCase{239, 428, false}, HoverCase{401, 428, false},
                                           HoverCase{320, 404, false}, HoverCase{320, 452, false}));

// The positions and down lists run in parallel and must be the same length: entry i is the frame
// at e = 516 + 16 × i.
struct HelpClickCase {
    const char* name;
    std::vector<std::pair<int, int>> positions;  // one per frame from e = 516
    std::vector<bool> down;
    bool fires;
};

void PrintTo(const HelpClickCase& c, std::ostream* os) { *os << c.name; }

class HelpClickTest : public HelpTest, public ::testing::WithParamInterface<HelpClickCase> {};

TEST_P(HelpClickTest, FiresOnlyOnAReleaseOverTheButtonPressedOnIt) {
    show();
    const HelpClickCase& c = GetParam();
    // The frames come at 516, 532, 548 and so on, each one 16 ms after the one before.
    for (size_t i = 0; i < c.positions.size(); ++i)
        at(516 + 16 * static_cast<int>(i), c.positions[i].first, c.positions[i].second, c.down[i]);
    EXPECT_EQ(buttonSoundsPlayed(), c.fires ? 1 : 0);
}

const std::pair<int, int> kOn = {kOnX, kOnY};
const std::pair<int, int> kOff = {100, 100};

// A press counts only if it starts on the button and is released over it. Leaving the button while
// held and coming back, as in the last case, still fires.
INSTANTIATE_TEST_SUITE_P(
    Rule, HelpClickTest,
    ::testing::Values(HelpClickCase{"PressAndRelease", {kOn, kOn}, {true, false}, true},
                      HelpClickCase{"ReleasedOutside", {kOn, kOff}, {true, false}, false},
                      HelpClickCase{"PressedOutside", {kOff, kOn}, {true, false}, false},
                      HelpClickCase{"LeftAndCameBack", {kOn, kOff, kOn}, {true, true, false}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The fill tracks the cursor and not the button: on the button it fills with the button up or
// held, and off the button it does not fill even while held.
TEST_F(HelpTest, HoverFillFollowsTheCursorHeldOrNot) {
    show();
    EXPECT_TRUE(backFilled(at(516, kOnX, kOnY, false)));
    EXPECT_FALSE(backFilled(at(532, kOff.first, kOff.second, true)));
    EXPECT_TRUE(backFilled(at(548, kOnX, kOnY, true)));
}

// The press begins at e = 200, before the button reacts. Held through 516, it is never a fresh
// press on the button, so the release at 532 fires nothing.
TEST_F(HelpTest, PressDuringTheFadeInFiresNothing) {
    at(200, kOnX, kOnY, true);
    at(500, kOnX, kOnY, true);
    at(516, kOnX, kOnY, true);
    at(532, kOnX, kOnY, false);
    EXPECT_EQ(buttonSoundsPlayed(), 0);
}

// Re-entering must reset both the fade and the press state; the press begun on the first visit
// must not carry over.
TEST_F(HelpTest, SecondVisitStartsAfresh) {
    show();
    at(516, kOnX, kOnY, true);  // pressed, then the screen is entered again
    recSetClock(kEnterClock + 2000);
    helpEnter();
    // The entry pass of the second visit is back at level 0, with no outline.
    auto first = runPass(kEnterClock + 2000, kOnX, kOnY, true);
    EXPECT_EQ(brightnessCalls(first), (std::vector<int>{0, 255}));
    EXPECT_TRUE(outlineBoxes(first).empty());
    // This is the frame that ends the new fade-in, so it is unfilled even with the cursor on the
    // button.
    auto shown = runPass(kEnterClock + 2500, kOnX, kOnY, true);
    EXPECT_FALSE(backFilled(shown));
    runPass(kEnterClock + 2516, kOnX, kOnY, true);
    runPass(kEnterClock + 2532, kOnX, kOnY, false);
    // The release comes over the button, but the press began on the first visit, so nothing fires.
    EXPECT_EQ(buttonSoundsPlayed(), 0);
}

}  // namespace
