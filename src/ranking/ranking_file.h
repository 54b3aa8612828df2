// The ranking file "kotarun_ranking.dat": 32 bytes, no header.
//
// Plain record: ten times as 24-bit little-endian integers (bytes 0..29), then the
// CRC-16/ARC of those 30 bytes, high byte first (bytes 30, 31). On disk bytes 0..15 are
// that record's first block enciphered with AES-128 under the derived ranking key;
// bytes 16..31 are stored plain.
#pragma once

#include "ranking/ranking_table.h"

inline constexpr char kRankingFileName[] = "kotarun_ranking.dat";
// Where a save is written before it replaces the file (see saveRankingFile).
inline constexpr char kRankingTempFileName[] = "kotarun_ranking.dat.tmp";
inline constexpr int rankingRecordBytes = 32;

// Reads the file into times: true for a complete record whose check holds. On false
// times is left as it was. Never writes anything.
bool loadRankingFile(int* times);
// Replaces the file with a record of the ten times; on any failure the old file stays
// as it was and nothing else is left behind. The result says whether it was replaced.
bool saveRankingFile(const int* times);
