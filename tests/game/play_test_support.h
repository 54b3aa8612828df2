// Shared fixture of the play screen's tests: one playInit per process (as at start-up),
// a fresh recording kit and a dealt board per test, and frames driven like the main loop.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/game.h"
#include "kit/kit.h"
#include "kit/kit_recording.h"
#include "ranking/ranking_table.h"
#include "screens/play.h"

// What playInit did, kept from the one call the process makes.
struct PlayInitRecord {
    std::vector<KitCall> calls;
    BoardCell* board = nullptr;
    bool boardAllZero = false;
};

inline PlayInitRecord& playInitRecord() {
    static PlayInitRecord record;
    return record;
}

inline bool cellIsZero(const BoardCell& c) {
    return c.kana == nullptr && c.isTarget == 0 && c.discarded == 0 && c.centerX == 0 &&
           c.centerY == 0 && c.drawX == 0 && c.drawY == 0 && c.homeX == 0 && c.homeY == 0 &&
           c.velocityX == 0.0f && c.velocityY == 0.0f && c.discardTime == 0 &&
           c.judgeBegin == 0 && c.judgeEnd == 0 && c.judgedCorrect == 0 &&
           c.penaltySeconds == 0 && c.judgeApplied == 0;
}

inline void initPlayOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    recReset();
    buttonSound = kitLoadSound("sounds/pressbutton.wav", 3, -1);  // as the start-up does
    recClearCalls();
    playInit();
    PlayInitRecord& r = playInitRecord();
    r.calls = recCalls();
    r.board = board;
    r.boardAllZero = true;
    for (int i = 0; i < boardRows * boardCols; ++i) r.boardAllZero &= cellIsZero(board[i]);
}

inline constexpr int kCellCount = 160;
inline constexpr int kDealClock = 100000;      // clock reading of startGame
inline constexpr int kDoneX = 480, kDoneY = 450;  // inside "完了" / "次へ"

// Random draws that deal "あ" everywhere and "お" on the listed cells.
inline std::vector<int> drawsWithTargets(const std::set<int>& targets) {
    std::vector<int> draws;
    for (int i = 0; i < kCellCount; ++i) {
        draws.push_back(targets.count(i) ? 0 : 1);
        draws.push_back(0);
    }
    return draws;
}

inline std::vector<std::string> soundsIn(const std::vector<KitCall>& calls) {
    std::vector<std::string> names;
    for (const KitCall& c : calls)
        if (c.op == "PlaySound") names.push_back(recSoundName(c.args[0]));
    return names;
}

class PlayScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        initPlayOnce();
        recResetKeepingResources();
        // A button held at the end of an earlier test would be released here, not in the test.
        updateInput();
        updateInput();
        newEntryIndex = -99;  // the ranking has not been asked
    }

    // Deals a board of "あ" with "お" on `targets`, with the clock at `at`.
    void deal(const std::set<int>& targets = {}, int at = kDealClock) {
        recQueueRandom(drawsWithTargets(targets));
        clock = at;
        recSetClock(clock);
        startGame();
    }

    // One pass of the main loop at `ms`: the mouse, the play frame, the present.
    // Returns the calls the frame made.
    std::vector<KitCall> frameAt(int ms) {
        clock = ms;
        recSetClock(ms);
        const size_t from = recCalls().size();
        updateInput();
        playFrame();
        std::vector<KitCall> calls(recCalls().begin() + static_cast<long>(from), recCalls().end());
        kitPresent();
        return calls;
    }
    std::vector<KitCall> frameAfter(int ms) { return frameAt(clock + ms); }

    std::vector<KitCall> pressAt(int x, int y, int afterMs = 16) {
        recSetMouse(x, y);
        recSetButtons(1);
        return frameAfter(afterMs);
    }
    std::vector<KitCall> releaseAt(int x, int y, int afterMs = 16) {
        recSetMouse(x, y);
        recSetButtons(0);
        return frameAfter(afterMs);
    }

    // Deals and runs the countdown out: play begins 2999 ms after `at`.
    void dealAndPlay(const std::set<int>& targets = {}, int at = kDealClock) {
        deal(targets, at);
        frameAt(at + 2999);
        ASSERT_EQ(playPhase, playPhasePlaying);
    }

    // Discards a cell by a press one pixel below its centre.
    void discardCell(int cell) {
        const int x = 40 * (cell % 16) + 20, y = 40 * (cell / 16) + 21;
        pressAt(x, y);
        releaseAt(x, y);
        ASSERT_TRUE(board[cell].discarded);
    }

    // Clicks "完了"; judging starts at the returned clock reading.
    int clickDone() {
        pressAt(kDoneX, kDoneY);
        releaseAt(kDoneX, kDoneY);
        EXPECT_EQ(playPhase, playPhaseJudging);
        return judgeStartTime;
    }

    int clock = 0;
};
