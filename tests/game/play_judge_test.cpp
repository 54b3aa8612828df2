// Judging after "完了": the schedule, the marks' sounds and penalties, the hand-over of
// the final time to the ranking, "次へ" and the fade-out.
#include <climits>

#include "game/play_test_support.h"

namespace {

// Fixture for the judging tests. Its helper assumes a board with no wrong cells, whose sequence
// ends 18000 ms after judgeStartTime.
class PlayJudge : public PlayScreenTest {
protected:
    // Runs the judging out and clicks "次へ": returns the clock reading of the click.
    int judgeAndClickNext() {
        // j is the clock reading of the release frame in clickDone, so every later time here is an
        // offset into the judging schedule.
        const int j = judgeStartTime;
        // At 18000 ms, the perfect board's total, judgeDone becomes 1 and "次へ" is shown; a click
        // before this frame would not fire.
        frameAt(j + 18000);
        recSetMouse(kDoneX, kDoneY);
        // Press on one frame and release 16 ms later over the button; "次へ" fires on the release,
        // so the third frame leaves the phase at fade-out.
        recSetButtons(1);
        frameAt(j + 18016);
        recSetButtons(0);
        frameAt(j + 18032);
        EXPECT_EQ(playPhase, playPhaseFadeOut);
        // clock holds the release frame's reading, which the fade tests treat as the fade's start.
        return clock;
    }
};

const std::string ac = "sounds/ac.wav";
const std::string wa = "sounds/wa.wav";

// Tells whether a frame drew the "次へ" label, that is, whether the end-of-judging frame shows the
// button.
bool drawsNext(const std::vector<KitCall>& calls) {
    for (const KitCall& c : calls)
        if (c.op == "DrawString" && c.text == "次へ") return true;
    return false;
}

TEST_F(PlayJudge, APerfectBoardRunsItsSlotsAndHandsOverTheTimeAt18000) {
    // Cells 3 and 40 are the only targets and both are discarded below, so every cell is judged
    // correct.
    dealAndPlay({3, 40});
    discardCell(3);
    discardCell(40);
    frameAfter(20000);
    // pressAt and releaseAt each advance 16 ms, so the time frozen at "完了" is the play time of the
    // release frame.
    const int timeAtDone = elapsedMs + 32;  // the click's two frames
    pressAt(kDoneX, kDoneY);
    const auto clickFrame = releaseAt(kDoneX, kDoneY);
    ASSERT_EQ(playPhase, playPhaseJudging);
    const int j = judgeStartTime;
    EXPECT_EQ(j, clock);
    EXPECT_EQ(elapsedMs, timeAtDone);
    EXPECT_EQ(soundsIn(clickFrame), std::vector<std::string>{"sounds/pressbutton.wav"});

    for (int i = 0; i < kCellCount; ++i) {
        SCOPED_TRACE(i);
        // Each correct cell gets a 100 ms slot starting 1000 ms in: cell 0 runs 1000..1100 and
        // cell 159 runs 16900..17000.
        EXPECT_EQ(board[i].judgeBegin, 1000 + 100 * i);
        EXPECT_EQ(board[i].judgeEnd, 1100 + 100 * i);
        EXPECT_EQ(board[i].judgedCorrect, 1);
        EXPECT_EQ(board[i].penaltySeconds, 0);
        EXPECT_EQ(board[i].judgeApplied, 0);
    }
    EXPECT_EQ(board[159].judgeEnd, 17000);
    // The total is the last slot's end, 17000, plus a further 1000 ms before the sequence ends.
    EXPECT_EQ(judgeTotal, 18000);
    EXPECT_EQ(judgeDone, 0);
    EXPECT_EQ(doneHover, 0);
    EXPECT_EQ(donePressed, 0);

    EXPECT_TRUE(soundsIn(frameAt(j + 999)).empty());
    // Stepping exactly to each slot's start applies one cell per frame, each with its
    // correct-sound.
    for (int i = 0; i < kCellCount; ++i) {
        const auto calls = frameAt(j + 1000 + 100 * i);
        ASSERT_EQ(soundsIn(calls), std::vector<std::string>{ac}) << "cell " << i;
        ASSERT_EQ(board[i].judgeApplied, 1);
    }
    EXPECT_TRUE(soundsIn(frameAt(j + 17999)).empty());
    EXPECT_EQ(judgeDone, 0);
    // -99 is the value SetUp leaves; the ranking is consulted only when the sequence ends.
    EXPECT_EQ(newEntryIndex, -99);  // not asked yet

    const auto endFrame = frameAt(j + 18000);
    EXPECT_EQ(judgeDone, 1);
    EXPECT_EQ(elapsedMs, timeAtDone);
    // The recording kit starts each test with no ranking file, so the table holds the default cap
    // times and any shorter time ranks first.
    EXPECT_EQ(newEntryIndex, 0);  // the first time on an empty table
    EXPECT_EQ(rankingTimes[0], timeAtDone);
    EXPECT_EQ(soundsIn(endFrame), std::vector<std::string>{"sounds/judgeend.wav"});
    EXPECT_TRUE(drawsNext(endFrame));
    // The phase stays at judging until "次へ" is clicked.
    EXPECT_EQ(playPhase, playPhaseJudging);
}

TEST_F(PlayJudge, AKeptTargetAndAWrongDiscardAddTheirPenaltiesAtTheirSlots) {
    // Cell 3 is a target left on the board and cell 7 is a non-target that is discarded, so both
    // are judged wrong.
    dealAndPlay({3});
    discardCell(7);
    const int base = elapsedMs + 32;
    const int j = clickDone();
    // A wrong cell's slot is 500 ms instead of 100 ms, so two of them add 2 × 400 to the perfect
    // total of 18000.
    EXPECT_EQ(judgeTotal, 18800);
    EXPECT_EQ(board[3].judgeBegin, 1300);
    EXPECT_EQ(board[3].judgeEnd, 1800);
    EXPECT_EQ(board[3].judgedCorrect, 0);
    EXPECT_EQ(board[3].penaltySeconds, 10);
    // Cell 4 starts where cell 3's long slot ends: at 1800 rather than 1400.
    EXPECT_EQ(board[4].judgeBegin, 1800);
    // Cell 7's slot start is 1000 + 7 × 100, plus the 400 ms added by cell 3, giving 2100.
    EXPECT_EQ(board[7].judgeBegin, 2100);
    EXPECT_EQ(board[7].judgeEnd, 2600);
    EXPECT_EQ(board[7].judgedCorrect, 0);
    // A kept target costs 10 s and a wrong discard costs 5 s.
    EXPECT_EQ(board[7].penaltySeconds, 5);
    EXPECT_EQ(board[8].judgeBegin, 2600);

    frameAt(j + 1299);
    EXPECT_EQ(elapsedMs, base);
    // The penalty lands whole, with the wrong-sound, on the frame that reaches the cell's slot
    // start.
    EXPECT_EQ(soundsIn(frameAt(j + 1300)), std::vector<std::string>{wa});
    EXPECT_EQ(elapsedMs, base + 10000);
    frameAt(j + 2099);
    EXPECT_EQ(elapsedMs, base + 10000);
    EXPECT_EQ(soundsIn(frameAt(j + 2100)), std::vector<std::string>{wa});
    EXPECT_EQ(elapsedMs, base + 15000);

    frameAt(j + 18799);
    EXPECT_EQ(judgeDone, 0);
    frameAt(j + 18800);
    EXPECT_EQ(judgeDone, 1);
    // The ranking receives the time including both penalties.
    EXPECT_EQ(rankingTimes[newEntryIndex], base + 15000);
}

TEST_F(PlayJudge, ALateFrameCatchesUpEveryCellItPassed) {
    dealAndPlay();
    const int j = clickDone();
    EXPECT_EQ(soundsIn(frameAt(j + 1000)), std::vector<std::string>{ac});
    // Jumping from 1000 to 1300 passes the starts of cells 1, 2 and 3 (1100, 1200, 1300), and one
    // frame applies all three, each with its own sound.
    EXPECT_EQ(soundsIn(frameAt(j + 1300)), (std::vector<std::string>{ac, ac, ac}));
    EXPECT_EQ(board[3].judgeApplied, 1);
    EXPECT_EQ(board[4].judgeApplied, 0);

    // A frame after the whole sequence applies the rest and ends it at once.
    const auto calls = frameAt(j + 60000);
    const auto sounds = soundsIn(calls);
    // The 156 cells still pending (4..159), plus the end sound.
    ASSERT_EQ(sounds.size(), 157u);
    EXPECT_EQ(sounds.back(), "sounds/judgeend.wav");
    EXPECT_EQ(judgeDone, 1);
}

TEST_F(PlayJudge, PenaltiesStopAtTheCap) {
    // Targets 0 and 1 are left on the board, each worth a 10 s penalty.
    dealAndPlay({0, 1});
    const int start = playStartTime;
    // This frame is two frames before clickDone's press, so the release lands exactly 5995000 ms
    // into play.
    frameAt(start + 5995000 - 32);
    const int j = clickDone();
    ASSERT_EQ(elapsedMs, 5995000);
    frameAt(j + 1000);
    // Cell 0's 10 s would bring the time to 6005000, but elapsedMs is held at 5999999.
    EXPECT_EQ(elapsedMs, 5999999);
    // Cell 1's slot starts at 1500 because cell 0's wrong slot lasts 500 ms; at the cap its
    // penalty changes nothing.
    frameAt(j + 1500);
    EXPECT_EQ(elapsedMs, 5999999);
}

TEST_F(PlayJudge, OnlyAPressAfterTheEndFiresNext) {
    dealAndPlay();
    const int j = clickDone();
    recSetMouse(kDoneX, kDoneY);
    recSetButtons(1);
    frameAt(j + 5000);  // pressed during the sequence, held over the button
    recSetMouse(20, 20);
    frameAt(j + 5100);  // and on the board: nothing is discarded now
    EXPECT_FALSE(board[0].discarded);
    recSetMouse(kDoneX, kDoneY);
    frameAt(j + 17990);
    recSetButtons(0);
    const auto endFrame = frameAt(j + 18000);  // released as the sequence ends
    // The release on the end frame does not fire "次へ": the press began during the sequence, so
    // donePressed is 0 while the pointer still hovers.
    EXPECT_EQ(judgeDone, 1);
    EXPECT_EQ(doneHover, 1);
    EXPECT_EQ(donePressed, 0);
    EXPECT_EQ(playPhase, playPhaseJudging);
    EXPECT_EQ(soundsIn(endFrame), std::vector<std::string>{"sounds/judgeend.wav"});

    // A fresh press and release after the end are what fire "次へ".
    pressAt(kDoneX, kDoneY);
    const auto fired = releaseAt(kDoneX, kDoneY);
    EXPECT_EQ(soundsIn(fired), std::vector<std::string>{"sounds/pressbutton.wav"});
    EXPECT_EQ(playPhase, playPhaseFadeOut);
    EXPECT_EQ(fadeStart, clock);
    // The fade begins at full brightness on the frame of the click.
    EXPECT_EQ(fadeBright, 255);
    EXPECT_EQ(judgeDone, 1);
}

TEST_F(PlayJudge, NextNeedsItsOwnPressAndRelease) {
    dealAndPlay();
    const int j = clickDone();
    frameAt(j + 18000);
    pressAt(kDoneX, kDoneY);
    // Releasing off the button cancels the press.
    releaseAt(100, 450);  // released off the button
    EXPECT_EQ(playPhase, playPhaseJudging);
    pressAt(100, 450);
    // A press that began off the button does not count when it is released on the button.
    releaseAt(kDoneX, kDoneY);  // pressed off the button
    EXPECT_EQ(playPhase, playPhaseJudging);
}

TEST_F(PlayJudge, TheFadeOutEndsInABlackFrameAndTheRankingScreen) {
    dealAndPlay();
    clickDone();
    const int f = judgeAndClickNext();
    // During the fade the mouse is ignored, so doneHover keeps its value from the click.
    recSetMouse(0, 0);  // the mouse no longer counts
    frameAt(f + 16);
    // These values fit 255 − 255·t/500 with integer division: at t = 16 it gives 255 − 8 = 247,
    // and at t = 499 it gives 255 − 254 = 1.
    EXPECT_EQ(fadeBright, 247);
    EXPECT_EQ(doneHover, 1);
    frameAt(f + 499);
    EXPECT_EQ(fadeBright, 1);
    // The play screen stays current until brightness reaches 0.
    EXPECT_EQ(currentScreen, screenPlay);

    const auto last = frameAt(f + 500);
    EXPECT_EQ(fadeBright, 0);
    EXPECT_NE(currentScreen, screenPlay);  // rankingViewEnter has made its screen current
    EXPECT_EQ(playPhase, playPhaseFadeOut);
    // That frame is still drawn by the play screen, all of it at brightness 0.
    ASSERT_FALSE(last.empty());
    int drawn = 0;
    for (const KitCall& c : last) {
        // Only calls whose op begins with "Draw" are counted.
        if (c.op.rfind("Draw", 0) != 0) continue;
        ++drawn;
        EXPECT_EQ(c.brightR, 0) << c.op;
    }
    // More than one draw per cell.
    EXPECT_GT(drawn, 160);
    const auto brightness = recCallsOf(last, "SetDrawBrightness");
    // Brightness is set to 0 for the drawing and restored to 255 afterwards, so the next screen
    // does not inherit the dark setting.
    ASSERT_EQ(brightness.size(), 2u);
    EXPECT_EQ(brightness[0].args, (std::vector<long long>{0, 0, 0}));
    EXPECT_EQ(brightness[1].args, (std::vector<long long>{255, 255, 255}));
}

TEST_F(PlayJudge, AFrameHoursLateEndsTheFade) {
    dealAndPlay();
    clickDone();
    const int f = judgeAndClickNext();
    // A gap far beyond the 500 ms fade still finishes it in a single frame.
    frameAt(f + 10000000);  // the machine was suspended
    EXPECT_EQ(fadeBright, 0);
    EXPECT_NE(currentScreen, screenPlay);
}

TEST_F(PlayJudge, JudgingRunsOnAcrossTheClockWrap) {
    // "完了" fires 10 s before the 31-bit clock falls back to 0.
    dealAndPlay({}, INT_MAX - 9999 - 2999 - 64);
    frameAt(INT_MAX - 9999 - 32);
    const int j = clickDone();
    ASSERT_EQ(j, INT_MAX - 9999);
    // From INT_MAX − 9999, 10000 ms pass before the clock falls back to 0, so 7999 is 17999 ms in:
    // all 160 cells are applied, but the end at 18000 is not yet reached.
    frameAt(7999);  // 17,999 ms after "完了"
    EXPECT_EQ(judgeDone, 0);
    EXPECT_EQ(board[159].judgeApplied, 1);
    frameAt(8000);
    EXPECT_EQ(judgeDone, 1);
}

}  // namespace
