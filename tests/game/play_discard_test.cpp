// Play: discarding a kana with its flight off the screen, and the done button "完了".
#include <algorithm>
#include <array>

#include "game/play_test_support.h"

namespace {

using PlayDiscard = PlayScreenTest;

// Collects the DrawString calls made in playWhite with kanaFont, and returns the one at the cell's
// index, or null if there are too few. "完了" uses the same colour and font, but it comes after all
// 160 kana, so it never shifts a cell's index.
const KitCall* whiteKanaOf(const std::vector<KitCall>& calls, int cell) {
    // The white copies come after the ghosts, one per cell in board order.
    std::vector<const KitCall*> white;
    for (const KitCall& c : calls)
        if (c.op == "DrawString" && c.args[2] == playWhite && c.args[3] == kanaFont)
            white.push_back(&c);
    return white.size() > static_cast<size_t>(cell) ? white[static_cast<size_t>(cell)] : nullptr;
}

// A press at (mx, my) sends the kana away from its cell's centre at 720 px/s. Cell 0's centre is
// (20, 20), so a press at (17, 16) is 3 left and 4 up, and gives (3, 4) / 5 × 720 = (432, 576).
struct FlightCase {
    const char* name;
    int cell, mx, my;          // the press
    float vx, vy;              // the velocity it gives
    std::vector<std::array<int, 3>> at;  // {ms after the press, drawX, drawY}
};

void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.name; }

class PlayFlight : public PlayScreenTest, public ::testing::WithParamInterface<FlightCase> {};

// c is a reference into board, so it sees every update that the frames below make.
TEST_P(PlayFlight, FromTheDiscardOnTheKanaFliesAwayFromTheCursor) {
    const FlightCase& f = GetParam();
    dealAndPlay();
    const BoardCell& c = board[f.cell];
    const int homeX = c.homeX, homeY = c.homeY;
    // The press frame runs at the fixture's clock, which is read straight after it as the discard
    // time.
    const auto pressFrame = pressAt(f.mx, f.my);
    const int pressedAt = clock;
    ASSERT_TRUE(c.discarded);
    EXPECT_EQ(c.velocityX, f.vx);
    EXPECT_EQ(c.velocityY, f.vy);
    EXPECT_EQ(c.discardTime, pressedAt);
    EXPECT_EQ(soundsIn(pressFrame), std::vector<std::string>{"sounds/sute.wav"});
    // On its discard frame the kana still stands at home.
    const KitCall* drawn = whiteKanaOf(pressFrame, f.cell);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->args[0], homeX);
    EXPECT_EQ(drawn->args[1], homeY);

    // Each checkpoint is home + velocity × dt / 1000, truncated toward zero and then held at −100
    // or at the screen edge + 100. For example, 3 − 720 × 0.143 = −99.96 gives −99, while at 144
    // ms the value −100.68 is held at −100.
    for (const auto& [dt, x, y] : f.at) {
        SCOPED_TRACE(dt);
        const auto calls = frameAt(pressedAt + dt);
        EXPECT_EQ(c.drawX, x);
        EXPECT_EQ(c.drawY, y);
        drawn = whiteKanaOf(calls, f.cell);
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->args[0], x);
        EXPECT_EQ(drawn->args[1], y);
    }
}

// Cell 0's kana is at home (3, 3); cell 15's at (603, 3); cell 144's at (3, 363).
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayFlight,
    ::testing::Values(
        FlightCase{"DownRight", 0, 17, 16, 432.0f, 576.0f, {{250, 3 + 108, 3 + 144}}},
        FlightCase{"TruncatedTowardZero", 0, 23, 24, -432.0f, -576.0f, {{10, -1, -2}}},
        FlightCase{"OnTheCentreStraightUp", 0, 20, 20, 0.0f, -720.0f,
                   {{100, 3, -69}, {143, 3, -99}, {144, 3, -100}, {1000, 3, -100}}},
        FlightCase{"Right", 0, 19, 20, 720.0f, 0.0f, {{100, 75, 3}}},
        FlightCase{"LeftHeldAtMinus100", 0, 21, 20, -720.0f, 0.0f,
                   {{143, -99, 3}, {144, -100, 3}, {145, -100, 3}, {5000, -100, 3}}},
        FlightCase{"RightHeldAtWPlus100", 15, 619, 20, 720.0f, 0.0f,
                   {{190, 739, 3}, {191, 740, 3}, {200, 740, 3}}},
        FlightCase{"DownHeldAtHPlus100", 144, 20, 379, 0.0f, 720.0f,
                   {{300, 3, 579}, {302, 3, 580}, {400, 3, 580}}}),
    [](const ::testing::TestParamInfo<FlightCase>& info) { return info.param.name; });

// A press point, and the cell it should discard, or −1 for none.
struct PressCase {
    const char* name;
    int mx, my;
    int cell;  // discarded, or -1
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class PlayPress : public PlayScreenTest, public ::testing::WithParamInterface<PressCase> {};

// At most one cell may be discarded, and a sound plays exactly when one is.
TEST_P(PlayPress, OnlyAPressInsideTheGridDiscards) {
    const PressCase& p = GetParam();
    dealAndPlay();
    const auto calls = pressAt(p.mx, p.my);
    int discarded = -1, count = 0;
    for (int i = 0; i < kCellCount; ++i)
        if (board[i].discarded) discarded = i, ++count;
    EXPECT_EQ(discarded, p.cell);
    EXPECT_LE(count, 1);
    EXPECT_EQ(soundsIn(calls).size(), p.cell < 0 ? 0u : 1u);
}

// The grid is 16 columns by 10 rows of 40 px, spanning x 0–639 and y 0–399. At −39, −39 / 40
// truncates to column 0, so a press there must be rejected by a bounds check and not by the
// division.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayPress,
    ::testing::Values(PressCase{"LeftOfTheGrid", -1, 20, -1},
                      PressCase{"FarLeftWouldTruncateToColumn0", -39, 20, -1},
                      PressCase{"AboveTheGrid", 20, -1, -1},
                      PressCase{"RightOfTheGrid", 640, 20, -1},
                      PressCase{"BelowTheGrid", 20, 400, -1},
                      PressCase{"OnTheBar", 100, 450, -1},
                      PressCase{"TopLeftCorner", 0, 0, 0},
                      PressCase{"BottomRightCorner", 639, 399, 159}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return info.param.name; });

// A press on a cell already discarded plays no sound and leaves its discard time and velocity
// unchanged.
TEST_F(PlayDiscard, ASecondPressOnADiscardedCellDoesNothing) {
    dealAndPlay();
    discardCell(5);
    // A copy, taken before the second press, to compare against.
    const BoardCell before = board[5];
    const auto calls = pressAt(before.centerX, before.centerY);
    EXPECT_TRUE(soundsIn(calls).empty());
    EXPECT_EQ(board[5].discardTime, before.discardTime);
    EXPECT_EQ(board[5].velocityX, before.velocityX);
    EXPECT_EQ(board[5].velocityY, before.velocityY);
}

// Only the frame of the press discards. Dragging onto cell 1 with the button held discards nothing
// more.
TEST_F(PlayDiscard, HoldingAndMovingDoesNotDiscardMore) {
    dealAndPlay();
    pressAt(20, 20);
    recSetMouse(60, 20);
    frameAfter(16);
    EXPECT_TRUE(board[0].discarded);
    EXPECT_FALSE(board[1].discarded);
}

// Flying kana keep their last drawX once judging starts; the value clickDone returns is the clock
// that judging is timed from.
TEST_F(PlayDiscard, FlyingKanaStandStillOnceJudgingStarts) {
    dealAndPlay();
    pressAt(21, 20);  // flies left at 720 px/s
    releaseAt(21, 20, 50);
    const int judgeStart = clickDone();
    const int x = board[0].drawX;
    EXPECT_LT(x, board[0].homeX);
    frameAt(judgeStart + 60);
    EXPECT_EQ(board[0].drawX, x);
}

// One 16 ms frame, with the cursor at (x, y) and buttons as a bit mask (1 = left).
struct DoneStep {
    int x, y, buttons;
};

struct DoneCase {
    const char* name;
    std::vector<DoneStep> steps;
    bool fires;
};

void PrintTo(const DoneCase& c, std::ostream* os) { *os << c.name; }

class PlayDone : public PlayScreenTest, public ::testing::WithParamInterface<DoneCase> {};

// The button fires only when a press that began on it is released over it; that switches to
// judging and plays one button sound.
TEST_P(PlayDone, FiresOnAReleaseOverItAfterAPressOverIt) {
    const DoneCase& d = GetParam();
    dealAndPlay();
    std::vector<std::string> sounds;
    for (const DoneStep& s : d.steps) {
        recSetMouse(s.x, s.y);
        recSetButtons(s.buttons);
        for (const auto& name : soundsIn(frameAfter(16))) sounds.push_back(name);
    }
    EXPECT_EQ(playPhase, d.fires ? playPhaseJudging : playPhasePlaying);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "sounds/pressbutton.wav"), d.fires ? 1 : 0);
}

// The button is [384, 430]–[576, 470], bounds inclusive. Both corners fire, while presses at 383,
// 577 and 429 do not. A release at 471 is off it, and a press that started on a cell never fires.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayDone,
    ::testing::Values(
        DoneCase{"PressAndRelease", {{480, 450, 1}, {480, 450, 0}}, true},
        DoneCase{"OffAndBackOnWhileHeld", {{480, 450, 1}, {100, 450, 1}, {500, 440, 1}, {500, 440, 0}},
                 true},
        DoneCase{"TopLeftCorner", {{384, 430, 1}, {384, 430, 0}}, true},
        DoneCase{"BottomRightCorner", {{576, 470, 1}, {576, 470, 0}}, true},
        DoneCase{"ReleasedOffIt", {{480, 450, 1}, {480, 471, 0}}, false},
        DoneCase{"PressedOnACell", {{20, 20, 1}, {480, 450, 1}, {480, 450, 0}}, false},
        DoneCase{"PressedLeftOfIt", {{383, 450, 1}, {480, 450, 0}}, false},
        DoneCase{"PressedRightOfIt", {{577, 450, 1}, {480, 450, 0}}, false},
        DoneCase{"PressedAboveIt", {{480, 429, 1}, {480, 450, 0}}, false}),
    [](const ::testing::TestParamInfo<DoneCase>& info) { return info.param.name; });

}  // namespace
