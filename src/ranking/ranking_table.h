// The ten-best table, loaded from and saved to "kotarun_ranking.dat".
#pragma once

inline constexpr int rankingCount = 10;
inline constexpr int rankingDefaultTime = 5999999;  // 99'59"99, the largest game time

extern int rankingTimes[rankingCount];  // best first, milliseconds
// -1: viewing only; 0..9: the last call's time went here; 10: it was not ranked.
extern int newEntryIndex;

// Loads the table (the defaults when the file is missing or damaged); a newTimeMs of 0
// or more is inserted when it ranks, and the file saved after that. -1 only views.
void loadAndInsertRanking(int newTimeMs);
