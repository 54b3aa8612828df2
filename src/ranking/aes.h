// One 16-byte block enciphered or deciphered with AES (128, 192 or 256-bit keys).
// No mode of operation and no state between calls: the ranking file needs only
// single blocks, and the key schedule is expanded afresh on every call.
#pragma once

inline constexpr unsigned aesKey128 = 0;
inline constexpr unsigned aesKey192 = 1;
inline constexpr unsigned aesKey256 = 2;

// out receives 16 bytes, in gives 16, key gives 16, 24 or 32 bytes for key type 0, 1, 2.
// Both read all of in and key before writing out, so the three may be the same buffer.
// Any other key type is refused: nothing is read and out is left as it was.
void aesEncryptBlock(unsigned char* out, const unsigned char* in, const unsigned char* key,
                     unsigned keyType);
void aesDecryptBlock(unsigned char* out, const unsigned char* in, const unsigned char* key,
                     unsigned keyType);

// ---- the building blocks, visible so that they can be checked on their own ----

inline constexpr int aesScheduleBytes = 240;  // 60 four-byte words, the AES-256 length

// factor * value in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1, by shift and add.
unsigned char gfMul(unsigned char factor, unsigned char value);
// Fills the schedule after its first nk words (the key); word i is bytes 4i..4i+3.
// nk other than 4, 6 or 8 leaves the schedule untouched.
void expandKey(unsigned char* schedule, int nk);
