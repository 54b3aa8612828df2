// The ranking screen: the heading, the ten best times in two columns of five (the new
// entry in red), and the buttons that lead on: "リトライ" and "タイトルへ" after a game,
// only "戻る" when reached from the title. A visit fades in, waits for a click, fades
// out and then runs the fired button's action.
//
// Unlike the other screens this one draws first and updates afterwards, so each frame
// shows the state the previous frame's update left: the first frame after entry is
// black, and the last frame of the fade-out is drawn at the brightness before it.
#include "app/game.h"
#include "app/ui.h"
#include "app/timing.h"
#include "kit/kit.h"
#include "ranking/ranking_table.h"

enum RankingPhase { rankingFadeIn = 0, rankingShowButtons = 1, rankingFadeOut = 2 };

static constexpr int rankingNoButton = -1;
static constexpr int rankingButtonCount = 3;
static constexpr int rankingRetryButton = 0;  // after a game, with "タイトルへ" (1)
static constexpr int rankingBackButton = 2;   // alone, when only viewing
static constexpr int rankingEntriesPerColumn = 5;

static const char* const kRankingButtonLabels[rankingButtonCount] = {"リトライ", "タイトルへ",
                                                                     "戻る"};
static const char* const rankingHeadingText = "ランキング";
// The widest entry text (place 10, time 0): only measured, to centre the columns.
static const char* const rankingWidestEntry = "10. 00'00\"00";

// ---- made once by rankingViewInit ----
static KitColour rankingWhite;
static KitColour rankingRed;
static KitColour rankingDarkGrey;
static int rankingHeadingFont;
static int rankingListFont;
static int rankingHeadingX;
static int rankingHeadingY;
static int rankingListX;
static int rankingColumnShift;  // the right column stands this far right of the left one
static int rankingButtonTop;
static int rankingButtonBottom;
static int rankingLabelY;
static int rankingButtonLeft[rankingButtonCount];
static int rankingButtonRight[rankingButtonCount];
static int rankingLabelX[rankingButtonCount];

// ---- one visit, reset by rankingViewEnter ----
static int rankingPhase = rankingFadeIn;
static int rankingPhaseStart = 0;
static int rankingBrightness = 0;
static int rankingHover = rankingNoButton;
static int rankingPressed = rankingNoButton;

void rankingViewInit() {
    const int w = screenWidth();
    const int h = screenHeight();

    rankingWhite = kitPackColour(255, 255, 255);
    rankingRed = kitPackColour(255, 0, 0);
    rankingDarkGrey = kitPackColour(64, 64, 64);

    rankingHeadingFont = createGameFont(h / 6);
    rankingListFont = createGameFont(h / 14);

    rankingHeadingX = (w - textWidth(rankingHeadingText, rankingHeadingFont)) / 2;
    rankingHeadingY = h / 12;
    // A column of the widest entry centred in its half of the screen, moved a little left.
    rankingListX = (w / 2 - textWidth(rankingWidestEntry, rankingListFont)) / 2 - w / 60;
    rankingColumnShift = w / 2;

    rankingButtonTop = 10 * h / 12 - h / 96;
    rankingLabelY = 10 * h / 12;
    rankingButtonBottom = 11 * h / 12 + h / 96;

    rankingButtonLeft[0] = w / 9;
    rankingButtonLeft[1] = 5 * w / 9;
    rankingButtonLeft[2] = 3 * w / 8;
    rankingButtonRight[0] = 4 * w / 9;
    rankingButtonRight[1] = 8 * w / 9;
    rankingButtonRight[2] = 5 * w / 8;
    for (int i = 0; i < rankingButtonCount; ++i) {
        rankingLabelX[i] = (rankingButtonLeft[i] + rankingButtonRight[i] -
                            textWidth(kRankingButtonLabels[i], rankingListFont)) /
                           2;
    }
}

void rankingViewEnter() {
    setScreen(screenRanking);
    rankingPhase = rankingFadeIn;
    rankingPhaseStart = kitGetMilliseconds();
    rankingBrightness = 0;
    rankingHover = rankingNoButton;
    rankingPressed = rankingNoButton;
}

// -1 means the table is only being viewed (from the title); any other value that a
// game came before, ranked or not.
static bool cameFromGame() { return newEntryIndex >= 0; }

static int firstShownButton() { return cameFromGame() ? rankingRetryButton : rankingBackButton; }

static int lastShownButton() { return cameFromGame() ? rankingRetryButton + 1 : rankingBackButton; }

static void drawEntries() {
    const int h = screenHeight();
    for (int i = 0; i < rankingCount; ++i) {
        const int row = i % rankingEntriesPerColumn;
        const int x = i < rankingEntriesPerColumn ? rankingListX : rankingListX + rankingColumnShift;
        const int y = (row + 4) * h / 12;
        const int t = rankingTimes[i];
        const KitColour colour = i == newEntryIndex ? rankingRed : rankingWhite;
        kitDrawFormatString(x, y, colour, rankingListFont, "%2d. %02d'%02d\"%02d", i + 1, t / 60000,
                            (t / 1000) % 60, (t % 1000) / 10);
    }
}

static void drawButtons() {
    for (int i = firstShownButton(); i <= lastShownButton(); ++i) {
        drawButtonBox(rankingButtonLeft[i], rankingButtonTop, rankingButtonRight[i],
                      rankingButtonBottom, i == rankingHover, rankingWhite, rankingDarkGrey);
        kitDrawString(rankingLabelX[i], rankingLabelY, kRankingButtonLabels[i], rankingWhite,
                      rankingListFont, 0, 0);
    }
}

static void drawRanking() {
    const bool fading = rankingPhase != rankingShowButtons;
    if (fading) kitSetDrawBrightness(rankingBrightness, rankingBrightness, rankingBrightness);
    kitDrawString(rankingHeadingX, rankingHeadingY, rankingHeadingText, rankingWhite,
                  rankingHeadingFont, 0, 0);
    drawEntries();
    if (rankingPhase != rankingFadeIn) drawButtons();
    if (fading) kitSetDrawBrightness(255, 255, 255);
}

// The shown button under the cursor, every bound inclusive, or none.
static int buttonUnderCursor() {
    const int x = getMouseX();
    const int y = getMouseY();
    if (y < rankingButtonTop || y > rankingButtonBottom) return rankingNoButton;
    for (int i = firstShownButton(); i <= lastShownButton(); ++i) {
        if (rankingButtonLeft[i] <= x && x <= rankingButtonRight[i]) return i;
    }
    return rankingNoButton;
}

static void updateFadeIn() {
    rankingBrightness = fadeInLevel(clockElapsed(rankingPhaseStart, kitGetMilliseconds()));
    if (rankingBrightness > 254) {
        rankingBrightness = 255;
        rankingPhase = rankingShowButtons;
    }
}

// A button fires when pressed and released over it, both while the buttons are shown.
static void updateButtons() {
    rankingHover = buttonUnderCursor();
    const int counter = getLeftButtonCounter();
    if (counter == 1) rankingPressed = rankingHover;
    if (counter == -1 && rankingHover != rankingNoButton && rankingHover == rankingPressed) {
        rankingPhase = rankingFadeOut;
        rankingPhaseStart = kitGetMilliseconds();
        playButtonSound();
    }
}

// The fired button stays in rankingHover and chooses the action once the fade is over.
static void updateFadeOut() {
    rankingBrightness = fadeOutLevel(clockElapsed(rankingPhaseStart, kitGetMilliseconds()));
    if (rankingBrightness > 0) return;
    rankingBrightness = 0;
    if (rankingHover == rankingRetryButton) startGame();
    else titleEnter();
}

void rankingViewFrame() {
    drawRanking();
    switch (rankingPhase) {
    case rankingFadeIn: updateFadeIn(); break;
    case rankingShowButtons: updateButtons(); break;
    default: updateFadeOut(); break;
    }
}
