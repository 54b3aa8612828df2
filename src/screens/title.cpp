// The title screen: "コタルン" slides down from above the top edge, then a menu of four
// items; a fired item fades the screen out and then runs its action.
#include "app/game.h"
#include "app/ui.h"
#include "app/timing.h"
#include "kit/kit.h"
#include "ranking/ranking_table.h"

namespace {

// Phases only advance: slide-in turns to menu when the title lands, and menu turns to fade-out
// when an item fires; only titleEnter sets slide-in again.
enum TitlePhase { titleSlideIn = 0, titleMenu = 1, titleFadeOut = 2 };

// The values index kMenuLabels and the four layout arrays, so their order must match;
// menuItemCount sizes them all.
enum MenuItem { menuHelp = 0, menuStart = 1, menuRanking = 2, menuQuit = 3, menuItemCount = 4 };
// Held by hover and pressed when the cursor is over no box; runItemAction does nothing for it.
constexpr int menuNone = -1;

constexpr const char* kTitleText = "コタルン";
constexpr const char* kMenuLabels[menuItemCount] = {"説明", "開始", "記録", "終了"};
constexpr int kSlideInMs = 1000;

// Made once by titleInit.
int titleFont = -1;
int titleMenuFont = -1;
KitColour titleWhite = 0;
KitColour titleDarkGrey = 0;
int titleTextWidth = 0;
int menuLabelWidth[menuItemCount] = {};
int menuLeft[menuItemCount] = {};
int menuTop[menuItemCount] = {};
int menuRight[menuItemCount] = {};
int menuBottom[menuItemCount] = {};
int menuLabelOffsetY = 0;

// One visit, reset by titleEnter.
int titlePhase = titleSlideIn;
int titlePhaseStart = 0;
int titleY = 0;
int titleBrightness = 255;
int menuHover = menuNone;
int menuPressed = menuNone;

// Bounds are inclusive on all four sides and items are tried in index order, so if two boxes met,
// the lower index would win.
int itemUnderCursor() {
    int x = getMouseX();
    int y = getMouseY();
    for (int i = 0; i < menuItemCount; ++i)
        if (menuTop[i] <= y && y <= menuBottom[i] && menuLeft[i] <= x && x <= menuRight[i])
            return i;
    return menuNone;
}

void runItemAction(int item) {
    switch (item) {
        case menuHelp: helpEnter(); break;
        case menuStart: startGame(); break;
        case menuRanking:
            loadAndInsertRanking(-1);  // view only: nothing is inserted
            rankingViewEnter();
            break;
        case menuQuit: requestQuit(); break;
        default: break;
    }
}

// The title moves linearly from -h/6, h/3 pixels per kSlideInMs. With h = 600 it starts at -100,
// is at 0 after 500 ms and lands at 100 after 1000 ms, when the menu starts. The long long product
// keeps h/3 * e from overflowing.
void updateSlideIn() {
    int h = screenHeight();
    int e = clockElapsed(titlePhaseStart, kitGetMilliseconds());
    titleY = -(h / 6) + static_cast<int>(static_cast<long long>(h / 3) * e / kSlideInMs);
    if (titleY >= h / 6) {
        titleY = h / 6;
        titlePhase = titleMenu;
    }
}

void updateMenu() {
    menuHover = itemUnderCursor();
    int counter = getLeftButtonCounter();
    // A press remembers the item under it, or none; a release fires only over that same item, so
    // dragging from one item to another fires nothing.
    if (counter == 1) menuPressed = menuHover;
    if (counter == -1 && menuHover != menuNone && menuHover == menuPressed) {
        titlePhaseStart = kitGetMilliseconds();
        titlePhase = titleFadeOut;
        playButtonSound();
    }
}

// The hover is frozen here: the fired item stays filled and names the action.
void updateFadeOut() {
    titleBrightness = fadeOutLevel(clockElapsed(titlePhaseStart, kitGetMilliseconds()));
    if (titleBrightness <= 0) {
        titleBrightness = 0;
        runItemAction(menuHover);
    }
}

void titleUpdate() {
    switch (titlePhase) {
        case titleSlideIn: updateSlideIn(); break;
        case titleMenu: updateMenu(); break;
        case titleFadeOut: updateFadeOut(); break;
        default: break;
    }
}

void titleDraw() {
    // Brightness is lowered only while fading and is restored at the end, so nothing drawn after
    // this is dimmed.
    bool fading = titlePhase == titleFadeOut;
    if (fading) kitSetDrawBrightness(titleBrightness, titleBrightness, titleBrightness);

    kitDrawString((screenWidth() - titleTextWidth) / 2, titleY, kTitleText, titleWhite, titleFont, 0, 0);

    // During the slide-in only the title is drawn; the boxes appear with the menu.
    if (titlePhase != titleSlideIn) {
        for (int i = 0; i < menuItemCount; ++i) {
            drawButtonBox(menuLeft[i], menuTop[i], menuRight[i], menuBottom[i], i == menuHover,
                          titleWhite, titleDarkGrey);
            // The label is centred on the box's midpoint: a box from 500 to 800 with an 80 px
            // label starts it at 610.
            int labelX = (menuLeft[i] + menuRight[i]) / 2 - menuLabelWidth[i] / 2;
            kitDrawString(labelX, menuTop[i] + menuLabelOffsetY, kMenuLabels[i], titleWhite,
                          titleMenuFont, 0, 0);
        }
    }

    if (fading) kitSetDrawBrightness(255, 255, 255);
}

}  // namespace

void titleInit() {
    int w = screenWidth();
    int h = screenHeight();

    titleWhite = kitPackColour(255, 255, 255);
    titleDarkGrey = kitPackColour(64, 64, 64);

    titleFont = createGameFont(h / 6);
    titleTextWidth = textWidth(kTitleText, titleFont);

    titleMenuFont = createGameFont(h / 12);
    for (int i = 0; i < menuItemCount; ++i) menuLabelWidth[i] = textWidth(kMenuLabels[i], titleMenuFont);

    // Three items in a row, each three thirteenths wide, "終了" under "開始".
    const int columnLeft[menuItemCount] = {w / 13, 5 * w / 13, 9 * w / 13, 5 * w / 13};
    const int columnRight[menuItemCount] = {4 * w / 13, 8 * w / 13, 12 * w / 13, 8 * w / 13};
    const int rowTop[menuItemCount] = {6 * h / 10, 6 * h / 10, 6 * h / 10, 8 * h / 10};
    const int rowBottom[menuItemCount] = {7 * h / 10, 7 * h / 10, 7 * h / 10, 9 * h / 10};
    for (int i = 0; i < menuItemCount; ++i) {
        menuLeft[i] = columnLeft[i];
        menuTop[i] = rowTop[i];
        menuRight[i] = columnRight[i];
        menuBottom[i] = rowBottom[i];
    }
    // The box is h/10 high and the font h/12, so half the difference centres the label; h = 600
    // gives (60 - 50) / 2 = 5.
    menuLabelOffsetY = (h / 10 - h / 12) / 2;
}

// Clearing hover and pressed stops a press left over from another screen from firing an item, and
// brightness is restored after a previous fade-out.
void titleEnter() {
    setScreen(screenTitle);
    titlePhase = titleSlideIn;
    titleY = -(screenHeight() / 6);
    titlePhaseStart = kitGetMilliseconds();
    menuHover = menuNone;
    menuPressed = menuNone;
    titleBrightness = 255;
}

// Update first, then draw what the update left.
void titleFrame() {
    titleUpdate();
    titleDraw();
}
