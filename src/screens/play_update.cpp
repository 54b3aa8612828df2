// The play screen's update: the countdown, then play: the timer, discarding a kana
// with its flight off the screen, and the done button "完了".
#include <cmath>

#include "app/game.h"
#include "kit/kit.h"
#include "screens/play.h"

static void playSound(int handle) { kitPlaySound(handle, kitPlayBackground, kitPlayFromStart); }

static void countdownUpdate(int now) {
    const int remaining = 3000 - clockElapsed(countdownStart, now);
    if (remaining <= 0) {
        playStartTime = now;
        playPhase = playPhasePlaying;
        elapsedMs = 0;
        timeUp = 0;
        playSound(startSound);
        return;
    }
    countdownDigit = remaining / 1000 + 1;
    // A late frame that skips a digit ticks once, for the digit it shows.
    if (countdownDigit != lastCountDigit) playSound(countSound);
    lastCountDigit = countdownDigit;
}

static void timerUpdate(int now) {
    if (timeUp) return;
    elapsedMs = clockElapsed(playStartTime, now);
    if (static_cast<unsigned>(elapsedMs) > static_cast<unsigned>(maxGameTimeMs)) {
        elapsedMs = maxGameTimeMs;
        timeUp = 1;  // the shown time stops; the game goes on
    }
}

// One coordinate of a flight, in single precision step by step, truncated toward zero,
// then held 100 px beyond the screen's edge.
static int flightCoordinate(int home, float velocity, int dt, int screenExtent) {
    const float travelled = velocity * static_cast<float>(dt);
    const float offset = travelled / 1000.0f;
    const float position = static_cast<float>(home) + offset;
    int coordinate = static_cast<int>(position);
    if (coordinate < -100) coordinate = -100;
    else if (coordinate > screenExtent + 100) coordinate = screenExtent + 100;
    return coordinate;
}

// Positions are recomputed from the discard every frame, never accumulated.
static void flightUpdate(int w, int h, int now) {
    const int cellCount = boardRows * boardCols;
    for (int i = 0; i < cellCount; ++i) {
        BoardCell& c = board[i];
        if (!c.discarded) continue;
        const int dt = clockElapsed(c.discardTime, now);
        c.drawX = flightCoordinate(c.homeX, c.velocityX, dt, w);
        c.drawY = flightCoordinate(c.homeY, c.velocityY, dt, h);
    }
}

// The kana flies at one and a half screen heights a second along the line from the
// cursor through the cell's centre; a press exactly on the centre sends it straight up.
static void discardCell(BoardCell& c, int row, int col, int w, int h, int mx, int my, int now) {
    c.discarded = 1;
    const int dx = ((2 * col + 1) * w) / (2 * boardCols) - mx;
    int dy = ((2 * row + 1) * h) / (2 * (boardRows + 2)) - my;
    if (dx == 0 && dy == 0) dy = -1;
    const float length = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    const float scale = (static_cast<float>(h) * 1.5f) / length;
    c.velocityX = static_cast<float>(dx) * scale;
    c.velocityY = static_cast<float>(dy) * scale;
    c.discardTime = now;
    playSound(suteSound);
}

static void pressUpdate(int w, int h, int mx, int my, int now) {
    // Sign tests first: truncating division would put -39..-1 into row or column 0.
    if (mx >= 0 && my >= 0) {
        const int col = mx / (w / boardCols);
        const int row = my / (h / (boardRows + 2));
        if (col < boardCols && row < boardRows) {
            BoardCell& c = board[row * boardCols + col];
            if (!c.discarded) discardCell(c, row, col, w, h, mx, my, now);
        }
    }
    donePressed = doneHover;
}

static void playingUpdate(int w, int h, int mx, int my, int now) {
    timerUpdate(now);
    flightUpdate(w, h, now);
    doneHover = overDoneButton(mx, my);
    const int counter = getLeftButtonCounter();
    if (counter == 1) pressUpdate(w, h, mx, my, now);
    else if (counter == -1 && doneHover && donePressed) startJudging(now);
}

void playUpdate() {
    const int w = screenWidth();
    const int h = screenHeight();
    const int mx = getMouseX();
    const int my = getMouseY();
    const int now = kitGetMilliseconds();  // the one time of the whole frame
    switch (playPhase) {
    case playPhaseCountdown: countdownUpdate(now); break;
    case playPhasePlaying: playingUpdate(w, h, mx, my, now); break;
    case playPhaseJudging: judgingUpdate(now, mx, my); break;
    case playPhaseFadeOut: fadeOutUpdate(now); break;
    default: break;
    }
}
