// Placeholder until the ranking file lands: the default table, nothing saved.
#include "app/game.h"
#include "ranking/ranking_table.h"

int rankingTimes[rankingCount];
int newEntryIndex = -1;

void loadAndInsertRanking(int newTimeMs) {
    for (int& t : rankingTimes) t = rankingDefaultTime;
    newEntryIndex = newTimeMs < 0 ? -1 : (newTimeMs < rankingDefaultTime ? 0 : rankingCount);
    if (newEntryIndex == 0) rankingTimes[0] = newTimeMs;
}
