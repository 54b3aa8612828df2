// The ranking file's AES-128 key: never stored, derived from a seed built into the program.
#pragma once

inline constexpr int rankingKeyBytes = 16;

// The build's seed (CMake cache variable KOTARUN_RANKING_KEY_SEED).
extern const unsigned char rankingKeySeed[rankingKeyBytes];

// key = x(17), where x(0) = seed and x(n+1) is x(n) enciphered under itself with AES-128.
void deriveKeyFromSeed(unsigned char* key, const unsigned char* seed);
// The key of this build's ranking files: deriveKeyFromSeed with rankingKeySeed.
void deriveRankingKey(unsigned char* key);
// Overwrites the 16 key bytes with zeros in a way the optimiser may not drop.
void wipeRankingKey(unsigned char* key);
