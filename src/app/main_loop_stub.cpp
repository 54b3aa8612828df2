// Placeholder until the start-up and main loop land.
#include "app/game.h"

int runGame(void*, void*, char*, int) { return 0; }
void setWorkingDirToExeDir() {}
