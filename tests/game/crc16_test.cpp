// CRC-16/ARC: the standard check value, in one call or in pieces, empty and negative
// lengths, and the accumulator carried across calls.
#include <gtest/gtest.h>

#include "ranking/crc16.h"

namespace {

const unsigned char kCheck[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Crc16, CheckStringInOneCallIsBB3DStoredHighByteFirst) {
    unsigned char out[2] = {0, 0};
    crcBegin();
    crcUpdateAndStore(out, kCheck, 9);
    EXPECT_EQ(out[0], 0xBB);
    EXPECT_EQ(out[1], 0x3D);
}

TEST(Crc16, CheckStringInPiecesGivesTheSameValue) {
    unsigned char out[2] = {0, 0};
    crcBegin();
    crcUpdate(kCheck, 5);
    crcUpdateAndStore(out, kCheck + 5, 4);
    EXPECT_EQ(out[0], 0xBB);
    EXPECT_EQ(out[1], 0x3D);
}

TEST(Crc16, EmptyOrNegativeLengthFeedsNothing) {
    for (int length : {0, -1, -1000}) {
        SCOPED_TRACE(length);
        unsigned char out[2] = {0xEE, 0xEE};
        crcBegin();
        crcUpdateAndStore(out, kCheck, length);
        EXPECT_EQ(out[0], 0x00);
        EXPECT_EQ(out[1], 0x00);
        // ... also in the middle of a checksum.
        crcUpdate(kCheck, 9);
        crcUpdate(kCheck, length);
        crcUpdateAndStore(out, kCheck, length);
        EXPECT_EQ(out[0], 0xBB);
        EXPECT_EQ(out[1], 0x3D);
    }
}

TEST(Crc16, BeginStartsAFreshChecksum) {
    unsigned char out[2];
    crcBegin();
    crcUpdate(kCheck, 4);
    crcBegin();
    crcUpdateAndStore(out, kCheck, 9);
    EXPECT_EQ(out[0], 0xBB);
    EXPECT_EQ(out[1], 0x3D);
}

TEST(Crc16, StoringDoesNotResetTheAccumulator) {
    unsigned char first[2], second[2];
    crcBegin();
    crcUpdateAndStore(first, kCheck, 5);
    crcUpdateAndStore(second, kCheck + 5, 4);
    EXPECT_EQ(second[0], 0xBB);
    EXPECT_EQ(second[1], 0x3D);
    EXPECT_FALSE(first[0] == 0xBB && first[1] == 0x3D);
}

// A single byte: CRC-16/ARC of "A" (0x41) is 0x30C0.
TEST(Crc16, SingleByte) {
    const unsigned char a = 'A';
    unsigned char out[2];
    crcBegin();
    crcUpdateAndStore(out, &a, 1);
    EXPECT_EQ(out[0], 0x30);
    EXPECT_EQ(out[1], 0xC0);
}

}  // namespace
