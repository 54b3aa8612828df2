// The help screen: the rules as ten centred lines and a back button "戻る". It fades in,
// waits for the button, fades out and returns to the title.
#include "app/game.h"
#include "app/ui.h"
#include "app/timing.h"
#include "kit/kit.h"

namespace {

enum HelpPhase { helpFadeIn = 0, helpShowing = 1, helpFadeOut = 2 };

// Every loop over the lines runs up to the null entry; no count is kept.
constexpr const char* kHelpLines[] = {
    "「コタルン」は、「お」「は」を捨てるゲームです。",
    "画面に表示される大量の文字の中から、",
    "素早く「お」「は」を探しだして捨ててください。",
    "文字はクリックすることで捨てることができます。",
    "全ての「お」「は」を捨て終えたと思ったら、",
    "「完了」をクリックしてください。",
    "「お」「は」を捨てそこねた場合は1文字につき10秒、",
    "「お」「は」以外を捨てた場合は1文字につき5秒の",
    "ペナルティがあります。",
    "いいタイムはランキングに記録されます。",
    nullptr,
};
constexpr const char* kBackLabel = "戻る";

// Made once by helpInit.
int helpFont = -1;
int helpButtonFont = -1;
KitColour helpWhite = 0;
KitColour helpDarkGrey = 0;
int helpTextX = 0;
int helpBackLabelWidth = 0;
int helpBackCenterX = 0;
int helpBackHalfWidth = 0;
int helpBackBandTop = 0;
int helpBackBandBottom = 0;
int helpBackMargin = 0;

// One visit, reset by helpEnter.
int helpPhase = helpFadeIn;
int helpPhaseStart = 0;
int helpBrightness = 0;
int helpBackHover = 0;
int helpBackPressed = 0;

// The button's rectangle, formed the same way for the hover test and the drawing.
int backLeft() { return helpBackCenterX - helpBackHalfWidth; }
int backRight() { return helpBackCenterX + helpBackHalfWidth; }
int backTop() { return helpBackBandTop - helpBackMargin; }
int backBottom() { return helpBackBandBottom + helpBackMargin; }

bool cursorOverBack() {
    int x = getMouseX();
    int y = getMouseY();
    return backLeft() <= x && x <= backRight() && backTop() <= y && y <= backBottom();
}

void helpUpdate() {
    switch (helpPhase) {
        case helpFadeIn:
            helpBrightness = fadeInLevel(clockElapsed(helpPhaseStart, kitGetMilliseconds()));
            if (helpBrightness > 254) {
                helpBrightness = 255;
                helpPhase = helpShowing;
            }
            break;
        case helpShowing: {
            helpBackHover = cursorOverBack() ? 1 : 0;
            int counter = getLeftButtonCounter();
            if (counter == 1) helpBackPressed = helpBackHover;
            if (helpBackHover == 1 && helpBackPressed == 1 && counter == -1) {
                helpPhase = helpFadeOut;
                helpPhaseStart = kitGetMilliseconds();
                playButtonSound();
            }
            break;
        }
        case helpFadeOut:
            // The hover is frozen: the button keeps its fill through the fade-out.
            helpBrightness = fadeOutLevel(clockElapsed(helpPhaseStart, kitGetMilliseconds()));
            if (helpBrightness <= 0) {
                helpBrightness = 0;
                titleEnter();
            }
            break;
        default: break;
    }
}

void helpDraw() {
    bool fading = helpPhase != helpShowing;
    if (fading) kitSetDrawBrightness(helpBrightness, helpBrightness, helpBrightness);

    int h = screenHeight();
    for (int k = 1; kHelpLines[k - 1] != nullptr; ++k)
        kitDrawString(helpTextX, k * h / 14, kHelpLines[k - 1], helpWhite, helpFont, 0, 0);

    if (helpPhase != helpFadeIn) {
        drawButtonBox(backLeft(), backTop(), backRight(), backBottom(), helpBackHover == 1,
                      helpWhite, helpDarkGrey);
        kitDrawString(helpBackCenterX - helpBackLabelWidth / 2, helpBackBandTop, kBackLabel,
                      helpWhite, helpButtonFont, 0, 0);
    }

    if (fading) kitSetDrawBrightness(255, 255, 255);
}

}  // namespace

void helpInit() {
    int w = screenWidth();
    int h = screenHeight();

    helpFont = createGameFont(h / 20);
    helpButtonFont = createGameFont(h / 14);
    helpWhite = kitPackColour(255, 255, 255);
    helpDarkGrey = kitPackColour(64, 64, 64);

    // A failed measure (-1) never wins, since the widest starts at 0.
    int widest = 0;
    for (int k = 0; kHelpLines[k] != nullptr; ++k) {
        int width = textWidth(kHelpLines[k], helpFont);
        if (width > widest) widest = width;
    }
    helpTextX = (w - widest) / 2;

    helpBackLabelWidth = textWidth(kBackLabel, helpButtonFont);
    helpBackBandTop = 12 * h / 14;
    helpBackBandBottom = 13 * h / 14;
    helpBackMargin = h / 70;
    helpBackHalfWidth = w / 8;
    helpBackCenterX = w / 2;
}

void helpEnter() {
    setScreen(screenHelp);
    helpPhase = helpFadeIn;
    helpBrightness = 0;
    int now = kitGetMilliseconds();
    helpBackHover = 0;
    helpBackPressed = 0;
    helpPhaseStart = now;
}

// Update first, then draw what the update left.
void helpFrame() {
    helpUpdate();
    helpDraw();
}
