// The play screen's shared data: the board, its cells, and the play state that the
// set-up, the update, the judging and the drawing of the play screen work on.
#pragma once

#include "app/timing.h"
#include "kit/kit.h"

static_assert(sizeof(float) == 4, "the flight speeds are 32-bit floats");

// One grid cell. The first eleven fields are dealt by startGame; the last six belong to
// the flight and the judging, which write them before they read them.
struct BoardCell {
    const char* kana;               // points into kTargetKana or kOtherKana, owns nothing
    unsigned char isTarget;         // dealt from kTargetKana
    unsigned char discarded;        // the player has thrown it away
    int centerX;                    // the cell's centre, where the judge mark goes
    int centerY;
    int drawX;                      // top-left of the kana as drawn now (moves in flight)
    int drawY;
    int homeX;                      // top-left of the kana at its place in the grid
    int homeY;
    float velocityX;                // flight speed in px per second
    float velocityY;
    int discardTime;                // clock at the discarding press
    int judgeBegin;                 // slot start, ms after judgeStartTime
    int judgeEnd;                   // slot end (exclusive), ms after judgeStartTime
    unsigned char judgedCorrect;    // circle (1) or cross (0)
    int penaltySeconds;             // 0, 5 or 10
    unsigned char judgeApplied;     // its sound played and its penalty added
};

using PlayPhase = int;
inline constexpr PlayPhase playPhaseCountdown = 0;
inline constexpr PlayPhase playPhasePlaying = 1;
inline constexpr PlayPhase playPhaseJudging = 2;
inline constexpr PlayPhase playPhaseFadeOut = 3;

inline constexpr int maxGameTimeMs = 5999999;  // 99'59"99

// ---- the board (play.cpp) ----
extern BoardCell* board;        // boardRows x boardCols cells, row-major, allocated once
extern int boardRows;           // 10
extern int boardCols;           // W / (H / (rows + 2)): 16

extern const char* const kTargetKana[2];
extern const char* const kOtherKana[71];

// ---- play state (play.cpp) ----
extern PlayPhase playPhase;
extern int countdownStart;      // clock at startGame, less 1
extern int countdownDigit;      // 3, 2, 1 on show
extern int lastCountDigit;      // digit that last ticked; 4 after startGame
extern int playStartTime;
extern int elapsedMs;           // game time with penalties, at most maxGameTimeMs
extern int timeUp;              // the running timer reached the cap
extern int doneHover;           // click rule of "完了" / "次へ"
extern int donePressed;
extern int judgeStartTime;
extern int judgeTotal;          // length of the judging sequence in ms
extern int judgeDone;           // sequence over, ranking updated, "次へ" offered
extern int fadeBright;          // 255 down to 0 in the fade-out
extern int fadeStart;

// ---- layout, fonts, colours, sounds (play.cpp, fixed by playInit) ----
extern int doneLeft, doneTop, doneRight, doneBottom;  // the done/next button, inclusive
extern int doneLabelX;          // x of "完了", also used for "次へ"
extern int barTextY;            // y of every text of the bar below the grid
extern int countdownFont, kanaFont;
extern KitColour playWhite, playDarkGrey, playGhostGrey, playRed;
extern int countSound, startSound, suteSound, acSound, waSound, judgeEndSound;

// The hover test of the done/next button, all four bounds inclusive.
inline int overDoneButton(int mx, int my) {
    return doneLeft <= mx && mx <= doneRight && doneTop <= my && my <= doneBottom ? 1 : 0;
}

// ---- the frame's two halves ----
void playUpdate();              // play_update.cpp
void playDraw();                // play_draw.cpp

// ---- judging (play_judge.cpp), called from playUpdate with the frame's readings ----
void startJudging(int now);     // "完了" fired
void judgingUpdate(int now, int mx, int my);
void fadeOutUpdate(int now);
