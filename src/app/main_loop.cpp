#include "app/game.h"
#include "kit/kit.h"

namespace {

constexpr int kWindowIconId = 101;

void runCurrentScreenFrame() {
    switch (currentScreen) {
        case screenHelp: helpFrame(); break;
        case screenPlay: playFrame(); break;
        case screenRanking: rankingViewFrame(); break;
        default: titleFrame(); break;  // the title also stands in for an unknown id
    }
}

// One frame per pass; presenting sets the pace, every animation runs on the clock.
void runMainLoop() {
    for (;;) {
        if (kitProcessMessages() != 0) return;   // the window was closed
        if (kitClearDrawTarget() != 0) return;
        if (currentScreen == screenQuit) return;
        if (updateInput() == 0) return;
        runCurrentScreenFrame();
        kitPresent();
    }
}

}  // namespace

// The arguments of a Windows GUI entry point; the game uses none of them.
int runGame(void*, void*, char*, int) {
    setWorkingDirToExeDir();
    kitSetWindowTitle("コタルン 1.0.1");
    kitSetWindowIcon(kWindowIconId);
    if (kitChooseWindowMode(1) != 0) return -1;
    if (kitInit() != 0) return -1;
    kitSelectDrawTarget(kitBackBuffer);
    kitSetRunWhileInactive(1);
    buttonSound = kitLoadSound("sounds/pressbutton.wav", 3, -1);

    titleInit();
    helpInit();
    playInit();
    rankingViewInit();
    titleEnter();

    runMainLoop();

    kitShutdown();
    return 0;
}
