// The block cipher against the FIPS-197 examples, and its calling rules: shared buffers,
// refused key types, the key bytes it reads, and decryption undoing encryption.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ranking/aes.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Turns each pair of hex digits into a byte; a trailing odd digit is skipped, and std::stoi throws
// on a pair that is not hex.
Bytes fromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Bytes 0, 1, 2 ... n-1, the key pattern of the Appendix C examples.
Bytes countingBytes(int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(i));
    return out;
}

// The plaintext shared by all three Appendix C examples.
const Bytes kPlain = fromHex("00112233445566778899aabbccddeeff");

// One example: the key type constant, a key of that type's length and the expected ciphertext of
// kPlain.
struct CipherExample {
    unsigned keyType;
    Bytes key;
    Bytes cipher;
};

// FIPS-197 Appendix C: key 00 01 02 ... of the key's length, the plaintext above.
std::vector<CipherExample> appendixC() {
    return {
        {aesKey128, countingBytes(16), fromHex("691f40f880bf48bf793a4bd923d220f5")},
        {aesKey192, countingBytes(24), fromHex("dd27950c3f53647dd30b3af6b202a354")},
        {aesKey256, countingBytes(32), fromHex("8e5643e4b6d455e6e406498aa8c135b1")},
    };
}

// The output is filled with 0xEE first, so a byte the cipher failed to write would stand out
// against the expected ciphertext.
TEST(AesBlock, EnciphersAppendixCExamples) {
    for (const auto& ex : appendixC()) {
        SCOPED_TRACE(ex.keyType);
        Bytes out(16, 0xEE);
        aesEncryptBlock(out.data(), kPlain.data(), ex.key.data(), ex.keyType);
        EXPECT_EQ(out, ex.cipher);
    }
}

TEST(AesBlock, DeciphersAppendixCExamples) {
    for (const auto& ex : appendixC()) {
        SCOPED_TRACE(ex.keyType);
        Bytes out(16, 0xEE);
        aesDecryptBlock(out.data(), ex.cipher.data(), ex.key.data(), ex.keyType);
        EXPECT_EQ(out, kPlain);
    }
}

// Key buffers of exactly the key's length on the heap: reading past them is a fault
// that the address sanitiser reports.
TEST(AesBlock, ReadsOnlyTheKeyBytesOfItsType) {
    for (const auto& ex : appendixC()) {
        SCOPED_TRACE(ex.keyType);
        // An array from make_unique holds exactly key.size() bytes, so any read beyond the key's
        // length lands outside the allocation.
        auto key = std::make_unique<unsigned char[]>(ex.key.size());
        std::memcpy(key.get(), ex.key.data(), ex.key.size());
        // The same output buffer is reused for decryption, so both directions are checked against
        // one key buffer.
        Bytes out(16);
        aesEncryptBlock(out.data(), kPlain.data(), key.get(), ex.keyType);
        EXPECT_EQ(out, ex.cipher);
        aesDecryptBlock(out.data(), ex.cipher.data(), key.get(), ex.keyType);
        EXPECT_EQ(out, kPlain);
    }
}

// Output and input are the same pointer, and the result must still match the one given with
// separate buffers.
TEST(AesBlock, SharedOutputAndInputGiveTheSameBytes) {
    for (const auto& ex : appendixC()) {
        SCOPED_TRACE(ex.keyType);
        Bytes block = kPlain;
        aesEncryptBlock(block.data(), block.data(), ex.key.data(), ex.keyType);
        EXPECT_EQ(block, ex.cipher);
        aesDecryptBlock(block.data(), block.data(), ex.key.data(), ex.keyType);
        EXPECT_EQ(block, kPlain);
    }
}

// A block transformed under itself as the key: the ranking key's derivation does this.
TEST(AesBlock, OneBufferAsOutputInputAndKeyGivesTheSameBytes) {
    for (unsigned keyType : {aesKey128, aesKey192, aesKey256}) {
        SCOPED_TRACE(keyType);
        // A 32-byte key covers the longest key type; its bytes are i * 7 + 3 (3, 10, 17, ...), so
        // they differ from countingBytes.
        Bytes key = countingBytes(32);
        for (auto& b : key) b = static_cast<unsigned char>(b * 7 + 3);
        // The expected block comes from a separate output, with input and key still in their own
        // buffer.
        Bytes expected(16);
        aesEncryptBlock(expected.data(), key.data(), key.data(), keyType);
        Bytes shared = key;
        aesEncryptBlock(shared.data(), shared.data(), shared.data(), keyType);
        EXPECT_EQ(Bytes(shared.begin(), shared.begin() + 16), expected);
        // Only the first 16 bytes may change; bytes 16..31, still read as key by the longer types,
        // must come out as they went in.
        EXPECT_EQ(Bytes(shared.begin() + 16, shared.end()), Bytes(key.begin() + 16, key.end()));

        aesDecryptBlock(expected.data(), key.data(), key.data(), keyType);
        shared = key;
        aesDecryptBlock(shared.data(), shared.data(), shared.data(), keyType);
        EXPECT_EQ(Bytes(shared.begin(), shared.begin() + 16), expected);
    }
}

TEST(AesBlock, RefusesOtherKeyTypesWithoutReadingOrWriting) {
    // Small values, the sign boundary of a 32-bit value and all ones, none of them meant as a key
    // type.
    for (unsigned keyType : {3u, 4u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(keyType);
        Bytes out(16, 0xA5);
        // Null input and key: a refused call must not read them.
        aesEncryptBlock(out.data(), nullptr, nullptr, keyType);
        EXPECT_EQ(out, Bytes(16, 0xA5));
        aesDecryptBlock(out.data(), nullptr, nullptr, keyType);
        EXPECT_EQ(out, Bytes(16, 0xA5));
    }
}

TEST(AesBlock, DecryptionUndoesEncryptionForRandomKeysAndBlocks) {
    // A fixed seed makes every run draw the same keys and blocks, so a failing trial number can be
    // replayed.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int trial = 0; trial < 2000; ++trial) {
        // Cycles through the key type values 0, 1 and 2; all 32 key bytes are random, whatever
        // part the type reads.
        unsigned keyType = static_cast<unsigned>(trial % 3);
        unsigned char key[32], block[16], cipher[16], back[16];
        for (auto& b : key) b = static_cast<unsigned char>(byte(random));
        for (auto& b : block) b = static_cast<unsigned char>(byte(random));
        aesEncryptBlock(cipher, block, key, keyType);
        aesDecryptBlock(back, cipher, key, keyType);
        ASSERT_EQ(0, std::memcmp(back, block, 16)) << "trial " << trial;
        // A ciphertext equal to its plaintext is taken as a failure.
        ASSERT_NE(0, std::memcmp(cipher, block, 16)) << "trial " << trial;
    }
}

// ---- key expansion: FIPS-197 Appendix A, word for word ----

struct ExpansionExample {
    // Key length in 32-bit words: 4, 6 or 8 for 128, 192 and 256-bit keys.
    int nk;
    std::vector<std::uint32_t> words;  // w[0] .. w[last], the key first
};

// The three lists hold 44, 52 and 60 words: four words per round key, with 11, 13 and 15 round
// keys.
std::vector<ExpansionExample> appendixA() {
    return {
        {4,
         {0x2b7e1516, 0x28aed2a6, 0xabf71588, 0x09cf4f3c, 0xa0fafe17, 0x88542cb1, 0x23a33939,
          0x2a6c7605, 0xf2c295f2, 0x7a96b943, 0x5935807a, 0x7359f67f, 0x3d80477d, 0x4716fe3e,
          0x1e237e44, 0x6d7a883b, 0xef44a541, 0xa8525b7f, 0xb671253b, 0xdb0bad00, 0xd4d1c6f8,
          0x7c839d87, 0xcaf2b8bc, 0x11f915bc, 0x6d88a37a, 0x110b3efd, 0xdbf98641, 0xca0093fd,
          0x4e54f70e, 0x5f5fc9f3, 0x84a64fb2, 0x4ea6dc4f, 0xead27321, 0xb58dbad2, 0x312bf560,
          0x7f8d292f, 0xac7766f3, 0x19fadc21, 0x28d12941, 0x575c006e, 0xd014f9a8, 0xc9ee2589,
          0xe13f0cc8, 0xb6630ca6}},
        {6,
         {0x8e73b0f7, 0xda0e6452, 0xc810f32b, 0x809079e5, 0x62f8ead2, 0x522c6b7b, 0xfe0c91f7,
          0x2402f5a5, 0xec12068e, 0x6c827f6b, 0x0e7a95b9, 0x5c56fec2, 0x4db7b4bd, 0x69b54118,
          0x85a74796, 0xe92538fd, 0xe75fad44, 0xbb095386, 0x485af057, 0x21efb14f, 0xa448f6d9,
          0x4d6dce24, 0xaa326360, 0x113b30e6, 0xa25e7ed5, 0x83b1cf9a, 0x27f93943, 0x6a94f767,
          0xc0a69407, 0xd19da4e1, 0xec1786eb, 0x6fa64971, 0x485f7032, 0x22cb8755, 0xe26d1352,
          0x33f0b7b3, 0x40beeb28, 0x2f18a259, 0x6747d26b, 0x458c553e, 0xa7e1466c, 0x9411f1df,
          0x821f750a, 0xad07d753, 0xca400538, 0x8fcc5006, 0x282d166a, 0xbc3ce7b5, 0xe98ba06f,
          0x448c773c, 0x8ecc7204, 0x01002202}},
        {8,
         {0x603deb10, 0x15ca71be, 0x2b73aef0, 0x857d7781, 0x1f352c07, 0x3b6108d7, 0x2d9810a3,
          0x0914dff4, 0x9ba35411, 0x8e6925af, 0xa51a8b5f, 0x2067fcde, 0xa8b09c1a, 0x93d194cd,
          0xbe49846e, 0xb75d5b9a, 0xd59aecb8, 0x5bf3c917, 0xfee94248, 0xde8ebe96, 0xb5a9328a,
          0x2678a647, 0x98312229, 0x2f6c79b3, 0x812c81ad, 0xdadf48ba, 0x24360af2, 0xfab8b464,
          0x98c5bfc9, 0xbebd198e, 0x268c3ba7, 0x09e04214, 0x68007bac, 0xb2df3316, 0x96e939e4,
          0x6c518d80, 0xc814e204, 0x76a9fb8a, 0x5025c02d, 0x59c58239, 0xde136967, 0x6ccc5a71,
          0xfa256395, 0x9674ee15, 0x5886ca5d, 0x2e2f31d7, 0x7e0af1fa, 0x27cf73c3, 0x749c47ab,
          0x18501dda, 0xe2757e4f, 0x7401905a, 0xcafaaae3, 0xe4d59b34, 0x9adf6ace, 0xbd10190d,
          0xfe4890d1, 0xe6188d0b, 0x046df344, 0x706c631e}},
    };
}

// Reads word i big-endian: bytes 2b 7e 15 16 give 0x2b7e1516.
std::uint32_t wordAt(const unsigned char* schedule, int i) {
    const unsigned char* w = schedule + 4 * i;
    return std::uint32_t{w[0]} << 24 | std::uint32_t{w[1]} << 16 | std::uint32_t{w[2]} << 8 | w[3];
}

// The inverse of wordAt: the high byte goes first.
void putWord(unsigned char* schedule, int i, std::uint32_t word) {
    for (int k = 0; k < 4; ++k) schedule[4 * i + k] = static_cast<unsigned char>(word >> (24 - 8 * k));
}

TEST(AesKeyExpansion, ReproducesAppendixAWordForWord) {
    for (const auto& ex : appendixA()) {
        SCOPED_TRACE(ex.nk);
        unsigned char schedule[aesScheduleBytes];
        // 0xCC marks every byte not yet written, so a stray write past the expected words shows.
        std::memset(schedule, 0xCC, sizeof schedule);
        // Only the first nk words, the key itself, are filled in; expandKey derives the rest in
        // place.
        for (int i = 0; i < ex.nk; ++i) putWord(schedule, i, ex.words[static_cast<size_t>(i)]);
        expandKey(schedule, ex.nk);
        for (size_t i = 0; i < ex.words.size(); ++i)
            EXPECT_EQ(wordAt(schedule, static_cast<int>(i)), ex.words[i]) << "word " << i;
        // Nothing past the schedule's length is written.
        for (size_t b = 4 * ex.words.size(); b < sizeof schedule; ++b)
            EXPECT_EQ(schedule[b], 0xCC) << "byte " << b;
    }
}

TEST(AesKeyExpansion, LeavesTheScheduleAloneForOtherKeyLengths) {
    // Key lengths around and beyond 4, 6 and 8 words, including negative and zero.
    for (int nk : {-1, 0, 1, 3, 5, 7, 9, 60}) {
        SCOPED_TRACE(nk);
        unsigned char schedule[aesScheduleBytes];
        // The byte pattern i * 13 (0, 13, 26, ...) and a copy of it show any byte the refused call
        // touches.
        for (int i = 0; i < aesScheduleBytes; ++i) schedule[i] = static_cast<unsigned char>(i * 13);
        unsigned char before[aesScheduleBytes];
        std::memcpy(before, schedule, sizeof before);
        expandKey(schedule, nk);
        EXPECT_EQ(0, std::memcmp(before, schedule, sizeof before));
    }
}

// ---- field multiplication ----

TEST(AesFieldMultiply, ReducesAndHandlesTheUnitAndZero) {
    // 0x80 times 2 needs a ninth bit and is reduced by the AES polynomial 0x11B, leaving 0x1B.
    EXPECT_EQ(gfMul(2, 0x80), 0x1B);
    EXPECT_EQ(gfMul(0x57, 0x83), 0xC1);  // FIPS-197's worked example
    // Another FIPS-197 pair: 0x57 times 0x13 is 0xFE.
    EXPECT_EQ(gfMul(0x57, 0x13), 0xFE);
    // For every byte value, 1 is the identity and 0 gives 0.
    for (int f = 0; f < 256; ++f) {
        auto factor = static_cast<unsigned char>(f);
        EXPECT_EQ(gfMul(factor, 1), factor);
        EXPECT_EQ(gfMul(factor, 0), 0);
    }
}

TEST(AesFieldMultiply, IsCommutative) {
    // Samples 37 values of a and 52 of b, 1924 ordered pairs, rather than all 65536.
    for (int a = 0; a < 256; a += 7)
        for (int b = 0; b < 256; b += 5)
            EXPECT_EQ(gfMul(static_cast<unsigned char>(a), static_cast<unsigned char>(b)),
                      gfMul(static_cast<unsigned char>(b), static_cast<unsigned char>(a)));
}

}  // namespace
