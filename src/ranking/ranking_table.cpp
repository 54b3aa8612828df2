// The ten-best table: loaded from the file on every call, a new time inserted when it
// beats the tenth, the file saved after an insertion.
#include "ranking/ranking_table.h"

#include "ranking/ranking_file.h"

int rankingTimes[rankingCount];
int newEntryIndex = -1;

void loadAndInsertRanking(int newTimeMs) {
    if (!loadRankingFile(rankingTimes))
        for (int& t : rankingTimes) t = rankingDefaultTime;

    if (newTimeMs < 0) {
        newEntryIndex = -1;
        return;
    }
    // A tie with the tenth is not ranked.
    if (newTimeMs >= rankingTimes[rankingCount - 1]) {
        newEntryIndex = rankingCount;
        return;
    }
    // After every equal time, so an earlier holder keeps the better place. The search
    // runs from the ninth upward, which also decides the place in an unordered table.
    int p = 0;
    for (int j = rankingCount - 2; j >= 0; --j) {
        if (newTimeMs >= rankingTimes[j]) {
            p = j + 1;
            break;
        }
    }
    for (int m = rankingCount - 1; m > p; --m) rankingTimes[m] = rankingTimes[m - 1];
    rankingTimes[p] = newTimeMs;
    newEntryIndex = p;
    // A failed save keeps the new time in memory until the next load.
    saveRankingFile(rankingTimes);
}
