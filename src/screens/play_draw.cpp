// The play screen's drawing: the countdown digit, or the board with the time, the done
// or next button and, while judging, the marks and the penalty text.
#include "app/game.h"
#include "app/ui.h"
#include "kit/kit.h"
#include "screens/play.h"

// The digit fades from white to near black over each second of the countdown.
static void drawCountdown(int w, int h) {
    const char text[2] = {static_cast<char>('0' + countdownDigit), '\0'};
    const int width = textWidth(text, countdownFont);
    const int e = clockElapsed(countdownStart, kitGetMilliseconds()) % 1000;
    const int grey = 255 - (e * 255) / 1000;
    const KitColour colour = kitPackColour(grey, grey, grey);
    kitDrawString((w - width) / 2, h / 4, text, colour, countdownFont, 0, 0);
}

// Ghosts first, so every white kana, at rest or in flight, covers them.
static void drawBoard() {
    const int cellCount = boardRows * boardCols;
    for (int i = 0; i < cellCount; ++i) {
        const BoardCell& c = board[i];
        if (c.discarded) kitDrawString(c.homeX, c.homeY, c.kana, playGhostGrey, kanaFont, 0, 0);
    }
    for (int i = 0; i < cellCount; ++i) {
        const BoardCell& c = board[i];
        kitDrawString(c.drawX, c.drawY, c.kana, playWhite, kanaFont, 0, 0);
    }
}

static void drawTime(int w) {
    const int ms = elapsedMs;
    kitDrawFormatString(w / 10, barTextY, playWhite, kanaFont, "%02d'%02d\"%02d", ms / 60000,
                        (ms / 1000) % 60, (ms % 1000) / 10);
}

// "次へ" stands where "完了" was centred; its own width is never needed.
static void drawButton(const char* label) {
    drawButtonBox(doneLeft, doneTop, doneRight, doneBottom, doneHover != 0, playWhite,
                  playDarkGrey);
    kitDrawString(doneLabelX, barTextY, label, playWhite, kanaFont, 0, 0);
}

// Marks stay from the beginning of a cell's slot on; the penalty text only inside it.
static void drawJudgeMarks(int w, int h) {
    const int t = clockElapsed(judgeStartTime, kitGetMilliseconds());
    const int r = 9 * (h / (boardRows + 2)) / 20;
    const int cellCount = boardRows * boardCols;
    for (int i = 0; i < cellCount; ++i) {
        const BoardCell& c = board[i];
        if (t < c.judgeBegin) continue;
        if (c.judgedCorrect) {
            kitDrawCircle(c.centerX, c.centerY, r, playRed, 0, 1);
        } else {
            kitDrawLine(c.centerX - r, c.centerY - r, c.centerX + r, c.centerY + r, playRed, 1);
            kitDrawLine(c.centerX + r, c.centerY - r, c.centerX - r, c.centerY + r, playRed, 1);
        }
        if (t < c.judgeEnd && c.penaltySeconds > 0)
            kitDrawFormatString((4 * w) / 10, barTextY, playRed, kanaFont, "+%dsec",
                                c.penaltySeconds);
    }
}

void playDraw() {
    const int w = screenWidth();
    const int h = screenHeight();
    if (playPhase == playPhaseFadeOut) kitSetDrawBrightness(fadeBright, fadeBright, fadeBright);

    if (playPhase == playPhaseCountdown) {
        drawCountdown(w, h);
    } else {
        drawBoard();
        drawTime(w);
        if (playPhase == playPhasePlaying) {
            drawButton("完了");
        } else {
            drawJudgeMarks(w, h);
            if (judgeDone) drawButton("次へ");
        }
    }

    // Whatever comes next, the next screen included, starts at full brightness.
    if (playPhase == playPhaseFadeOut) kitSetDrawBrightness(255, 255, 255);
}
