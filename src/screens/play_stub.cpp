// Placeholder until the play screen lands: "開始" leads back to the title.
#include "app/game.h"

void playInit() {}
void startGame() { titleEnter(); }
void playFrame() {}
