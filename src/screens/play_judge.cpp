// Judging: every cell in board order gets a slot with its mark, sound and penalty; then
// the final time goes to the ranking, "次へ" is offered, and the screen fades out.
#include "app/game.h"
#include "kit/kit.h"
#include "ranking/ranking_table.h"
#include "screens/play.h"

static void playSound(int handle) { kitPlaySound(handle, kitPlayBackground, kitPlayFromStart); }

void startJudging(int now) {
    playPhase = playPhaseJudging;
    judgeStartTime = now;
    playButtonSound();

    // Right cells get a short slot, wrong ones a long one; slots follow without a gap.
    int t = 1000;
    const int cellCount = boardRows * boardCols;
    for (int i = 0; i < cellCount; ++i) {
        BoardCell& c = board[i];
        c.judgeApplied = 0;
        c.judgeBegin = t;
        if (c.isTarget && !c.discarded) {
            c.judgedCorrect = 0;
            c.penaltySeconds = 10;
        } else if (!c.isTarget && c.discarded) {
            c.judgedCorrect = 0;
            c.penaltySeconds = 5;
        } else {
            c.judgedCorrect = 1;
            c.penaltySeconds = 0;
        }
        t += c.judgedCorrect ? 100 : 500;
        c.judgeEnd = t;
    }
    judgeTotal = t + 1000;
    judgeDone = 0;
    doneHover = 0;
    donePressed = 0;
}

// Every cell whose slot has begun, in board order: a late frame catches up on all of them.
static void applyDueCells(int t) {
    const int cellCount = boardRows * boardCols;
    for (int i = 0; i < cellCount; ++i) {
        BoardCell& c = board[i];
        if (t < c.judgeBegin || c.judgeApplied) continue;
        playSound(c.judgedCorrect ? acSound : waSound);
        const int s = elapsedMs + c.penaltySeconds * 1000;
        elapsedMs = s <= maxGameTimeMs ? s : maxGameTimeMs;
        c.judgeApplied = 1;
    }
}

void judgingUpdate(int now, int mx, int my) {
    const int t = clockElapsed(judgeStartTime, now);
    applyDueCells(t);
    if (!judgeDone) {
        // While the sequence runs the button is not there: presses are forgotten.
        if (t < judgeTotal) return;
        loadAndInsertRanking(elapsedMs);
        judgeDone = 1;
        playSound(judgeEndSound);
    }
    doneHover = overDoneButton(mx, my);
    const int counter = getLeftButtonCounter();
    if (counter == 1) {
        donePressed = doneHover;
    } else if (counter == -1 && doneHover && donePressed) {
        playButtonSound();
        fadeStart = now;
        fadeBright = 255;
        playPhase = playPhaseFadeOut;
    }
}

void fadeOutUpdate(int now) {
    fadeBright = fadeOutLevel(clockElapsed(fadeStart, now));
    if (fadeBright <= 0) {
        fadeBright = 0;
        rankingViewEnter();  // this frame is still drawn, black, by the play screen
    }
}
