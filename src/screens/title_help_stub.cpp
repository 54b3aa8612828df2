// Placeholder until the title and help screens land.
#include "app/game.h"

void titleInit() {}
void titleEnter() { setScreen(screenTitle); }
void titleFrame() {}
void helpInit() {}
void helpEnter() { titleEnter(); }
void helpFrame() {}
