// The countdown that opens every game, and the game timer with its cap.
#include <climits>

#include "game/play_test_support.h"

namespace {

using PlayCountdown = PlayScreenTest;

struct CountdownStep {
    int sinceDeal;        // clock minus the reading taken by startGame
    int phase;
    int digit;            // shown by a countdown frame
    const char* sound;    // played in the frame, or nullptr
};

TEST_F(PlayCountdown, ThreeTicksThenTheStartSound) {
    const CountdownStep steps[] = {
        {0, playPhaseCountdown, 3, "sounds/count.wav"},
        {999, playPhaseCountdown, 3, nullptr},
        {1000, playPhaseCountdown, 2, "sounds/count.wav"},
        {1999, playPhaseCountdown, 2, nullptr},
        {2000, playPhaseCountdown, 1, "sounds/count.wav"},
        {2998, playPhaseCountdown, 1, nullptr},
        {2999, playPhasePlaying, 1, "sounds/start.wav"},
    };
    deal();
    for (const CountdownStep& step : steps) {
        SCOPED_TRACE(step.sinceDeal);
        const auto calls = frameAt(kDealClock + step.sinceDeal);
        EXPECT_EQ(playPhase, step.phase);
        EXPECT_EQ(countdownDigit, step.digit);
        const auto sounds = soundsIn(calls);
        if (step.sound) EXPECT_EQ(sounds, std::vector<std::string>{step.sound});
        else EXPECT_TRUE(sounds.empty());
    }
    EXPECT_EQ(playStartTime, kDealClock + 2999);
    EXPECT_EQ(elapsedMs, 0);
}

TEST_F(PlayCountdown, ALateFrameTicksOnceForTheDigitItShows) {
    deal();
    frameAt(kDealClock + 10);
    const auto calls = frameAt(kDealClock + 2500);
    EXPECT_EQ(countdownDigit, 1);
    EXPECT_EQ(soundsIn(calls), std::vector<std::string>{"sounds/count.wav"});
}

TEST_F(PlayCountdown, AcrossTheClockWrapItKeepsCounting) {
    const int beforeWrap = INT_MAX - 499;  // the clock falls back to 0 500 ms later
    deal({}, beforeWrap);
    frameAt(beforeWrap);
    EXPECT_EQ(countdownDigit, 3);
    frameAt(500);  // 1000 ms after the deal
    EXPECT_EQ(countdownDigit, 2);
    EXPECT_EQ(playPhase, playPhaseCountdown);
    frameAt(2498);  // 2998 ms after the deal
    EXPECT_EQ(countdownDigit, 1);
    frameAt(2499);  // 2999 ms after the deal
    EXPECT_EQ(playPhase, playPhasePlaying);
}

TEST_F(PlayCountdown, APressDuringTheCountdownIsLost) {
    deal();
    recSetMouse(20, 20);
    recSetButtons(1);
    frameAt(kDealClock + 500);  // pressed on cell 0 during the countdown
    frameAt(kDealClock + 2999);
    ASSERT_EQ(playPhase, playPhasePlaying);
    recSetMouse(kDoneX, kDoneY);
    frameAfter(16);  // still held, now over "完了"
    const auto calls = releaseAt(kDoneX, kDoneY);
    EXPECT_EQ(playPhase, playPhasePlaying);
    EXPECT_TRUE(soundsIn(calls).empty());
    for (int i = 0; i < kCellCount; ++i) EXPECT_FALSE(board[i].discarded);
}

TEST_F(PlayCountdown, TheTimerStopsAtTheCap) {
    dealAndPlay();
    const int start = playStartTime;
    frameAt(start + 83456);
    EXPECT_EQ(elapsedMs, 83456);
    frameAt(start + 5999999);
    EXPECT_EQ(elapsedMs, 5999999);
    EXPECT_EQ(timeUp, 0);
    frameAt(start + 6000000);
    EXPECT_EQ(elapsedMs, 5999999);
    EXPECT_EQ(timeUp, 1);
    frameAt(start + 7000000);
    EXPECT_EQ(elapsedMs, 5999999);
    frameAt(start + 10);  // whatever the clock does now, the time stays
    EXPECT_EQ(elapsedMs, 5999999);
    EXPECT_EQ(playPhase, playPhasePlaying);  // the game goes on

    // The flag stays through the next countdown and is cleared when play begins.
    deal();
    frameAt(kDealClock + 1);
    EXPECT_EQ(timeUp, 1);
    frameAt(kDealClock + 2999);
    EXPECT_EQ(timeUp, 0);
    EXPECT_EQ(elapsedMs, 0);
}

TEST_F(PlayCountdown, TheTimerRunsOnAcrossTheClockWrap) {
    // Play begins 1000 ms before the 31-bit clock falls back to 0.
    dealAndPlay({}, INT_MAX - 999 - 2999);
    ASSERT_EQ(playStartTime, INT_MAX - 999);
    frameAt(INT_MAX);
    EXPECT_EQ(elapsedMs, 999);
    frameAt(0);
    EXPECT_EQ(elapsedMs, 1000);
    frameAt(5000);
    EXPECT_EQ(elapsedMs, 6000);
    EXPECT_EQ(timeUp, 0);
}

}  // namespace
