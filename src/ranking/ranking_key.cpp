// Key derivation for the ranking file. The seed comes from the build (a compile
// definition set from the CMake cache), so that a build may use its own key.
#include "ranking/ranking_key.h"

#include <cstring>

#include "ranking/aes.h"

#ifndef KOTARUN_RANKING_KEY_SEED
#error "KOTARUN_RANKING_KEY_SEED (32 hex digits) is set by the build; see ranking_key_seed.cmake"
#endif

namespace {

// The seed arrives as a string literal, and sizeof counts its terminating null, hence 2 * 16 + 1 =
// 33.
constexpr char kSeedHex[] = KOTARUN_RANKING_KEY_SEED;
static_assert(sizeof kSeedHex == 2 * rankingKeyBytes + 1,
              "KOTARUN_RANKING_KEY_SEED must be 32 hex digits");

constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 marks any character outside 0-9, a-f and A-F, which seedIsHex turns into a compile error.
    return -1;
}

constexpr bool seedIsHex() {
    for (int i = 0; i < 2 * rankingKeyBytes; ++i)
        if (hexDigit(kSeedHex[i]) < 0) return false;
    return true;
}
static_assert(seedIsHex(), "KOTARUN_RANKING_KEY_SEED must be 32 hex digits");

constexpr unsigned char seedByte(int i) {
    // Two digits per byte, high digit first: the characters 'a' and '3' give 10 * 16 + 3 = 163.
    return static_cast<unsigned char>(hexDigit(kSeedHex[2 * i]) * 16 + hexDigit(kSeedHex[2 * i + 1]));
}

}  // namespace

// Every element is a constant expression, so the array is constant-initialised from the hex
// string.
const unsigned char rankingKeySeed[rankingKeyBytes] = {
    seedByte(0),  seedByte(1),  seedByte(2),  seedByte(3),  seedByte(4),  seedByte(5),
    seedByte(6),  seedByte(7),  seedByte(8),  seedByte(9),  seedByte(10), seedByte(11),
    seedByte(12), seedByte(13), seedByte(14), seedByte(15),
};

void deriveKeyFromSeed(unsigned char* key, const unsigned char* seed) {
    unsigned char b[rankingKeyBytes];
    std::memcpy(b, seed, sizeof b);
    // Each pass enciphers the block under itself as the key; aesEncryptBlock reads in and key
    // before writing out, so all three may share b.
    for (int n = 0; n < 16; ++n) aesEncryptBlock(b, b, b, aesKey128);
    // The seventeenth pass writes to key instead of b, which gives x(17).
    aesEncryptBlock(key, b, b, aesKey128);
}

void deriveRankingKey(unsigned char* key) { deriveKeyFromSeed(key, rankingKeySeed); }

void wipeRankingKey(unsigned char* key) {
    volatile unsigned char* bytes = key;
    volatile int i = 0;
    while (i < rankingKeyBytes) {
        bytes[i] = 0;
        i = i + 1;
    }
}
