// Placeholder until the ranking screen lands: its entry leads back to the title.
#include "app/game.h"

void rankingViewInit() {}
void rankingViewEnter() { titleEnter(); }
void rankingViewFrame() {}
