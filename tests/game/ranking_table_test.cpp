// The ten-best table and its file, through the recording kit's in-memory files: loading
// (good, short, long, damaged, unreadable, foreign-key files), insertion with its tie
// rule, the saved bytes, and saves that fail at each step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_recording.h"
#include "ranking/aes.h"
#include "ranking/ranking_file.h"
#include "ranking/ranking_key.h"
#include "ranking/ranking_table.h"

namespace {

using Times = std::vector<int>;
using Bytes = std::vector<unsigned char>;

const std::string kFile = kRankingFileName;
// The table used whenever no valid file is read: ten cap times.
const Times kDefaults(10, 5999999);
const Times kTens = {10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000, 100000};

// CRC-16/ARC computed bit by bit, apart from the table-driven one under test.
unsigned referenceCrc(const Bytes& data, size_t length) {
    // Bitwise, with the reflected polynomial 0xA001 and start value 0, so it does not share code
    // with the table-driven CRC it checks.
    unsigned c = 0;
    for (size_t i = 0; i < length; ++i) {
        c ^= data[i];
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
    }
    return c;
}

// The record holds ten times of three bytes each, lowest byte first, then the CRC of those 30
// bytes, high byte first: 32 bytes in all.
Bytes plainRecord(const Times& times) {
    Bytes p;
    for (int t : times) {
        p.push_back(static_cast<unsigned char>(t & 255));
        p.push_back(static_cast<unsigned char>((t >> 8) & 255));
        p.push_back(static_cast<unsigned char>((t >> 16) & 255));
    }
    unsigned crc = referenceCrc(p, 30);
    p.push_back(static_cast<unsigned char>(crc >> 8));
    p.push_back(static_cast<unsigned char>(crc & 255));
    return p;
}

std::string encipheredWith(Bytes p, const unsigned char* key) {
    // Only the first 16 bytes are enciphered, in place, as one AES-128 block; bytes 16..31 stay
    // plain.
    aesEncryptBlock(p.data(), p.data(), key, aesKey128);
    return std::string(p.begin(), p.end());
}

// The file as this build writes it.
std::string fileOf(const Times& times) {
    unsigned char key[16];
    deriveRankingKey(key);
    return encipheredWith(plainRecord(times), key);
}

// The plain record of a file as this build reads it.
Bytes plainOf(const std::string& file) {
    Bytes p(file.begin(), file.end());
    unsigned char key[16];
    deriveRankingKey(key);
    aesDecryptBlock(p.data(), p.data(), key, aesKey128);
    return p;
}

// The in-memory table as a vector of rankingCount entries.
Times table() { return Times(rankingTimes, rankingTimes + rankingCount); }

std::vector<std::string> fileNames() {
    std::vector<std::string> names;
    for (const auto& [name, data] : recFiles()) names.push_back(name);
    return names;
}

// True if any call that creates, writes, renames or deletes a file was made.
bool anythingWritten() {
    return !recCallsOf("CreateFileA").empty() || !recCallsOf("WriteFile").empty() ||
           !recCallsOf("MoveFileExA").empty() || !recCallsOf("DeleteFileA").empty();
}

class RankingTable : public ::testing::Test {
protected:
    // A fresh recording kit per test, so each test begins with no ranking file.
    void SetUp() override { recReset(); }
};

// ---- the key ----

TEST_F(RankingTable, KeyIsTheSeventeenthSelfKeyedEncryptionOfTheSeed) {
    unsigned char x[16];
    for (int i = 0; i < 16; ++i) x[i] = rankingKeySeed[i];
    // Seventeen rounds, each enciphering the block with itself as the key.
    for (int n = 0; n < 17; ++n) {
        unsigned char next[16];
        aesEncryptBlock(next, x, x, aesKey128);
        std::copy(next, next + 16, x);
    }
    unsigned char key[16];
    deriveRankingKey(key);
    EXPECT_EQ(Bytes(key, key + 16), Bytes(x, x + 16));
}

TEST_F(RankingTable, WipeClearsTheKey) {
    unsigned char key[16];
    deriveRankingKey(key);
    wipeRankingKey(key);
    EXPECT_EQ(Bytes(key, key + 16), Bytes(16, 0));
}

// ---- no file ----

TEST_F(RankingTable, NoFileViewingGivesDefaultsAndCreatesNothing) {
    // -1 means viewing only: nothing is inserted and newEntryIndex reports -1.
    loadAndInsertRanking(-1);
    EXPECT_EQ(table(), kDefaults);
    EXPECT_EQ(newEntryIndex, -1);
    EXPECT_TRUE(recFiles().empty());
    EXPECT_FALSE(anythingWritten());
}

TEST_F(RankingTable, NoFileFirstGameWritesTheKnownRecord) {
    loadAndInsertRanking(83450);
    EXPECT_EQ(newEntryIndex, 0);
    Times expected = kDefaults;
    expected[0] = 83450;
    EXPECT_EQ(table(), expected);

    ASSERT_EQ(fileNames(), std::vector<std::string>{kFile});
    const std::string& disk = recFiles()[kFile];
    ASSERT_EQ(disk.size(), 32u);
    Bytes plain = {0xFA, 0x45, 0x01};
    // Nine default times follow the new one.
    for (int i = 0; i < 9; ++i) plain.insert(plain.end(), {0x7F, 0x8D, 0x5B});
    plain.insert(plain.end(), {0x4D, 0x7B});
    EXPECT_EQ(plainOf(disk), plain);
    // Bytes 16..31 are stored plain, bytes 0..15 are not.
    EXPECT_EQ(Bytes(disk.begin() + 16, disk.end()), Bytes(plain.begin() + 16, plain.end()));
    EXPECT_NE(Bytes(disk.begin(), disk.begin() + 16), Bytes(plain.begin(), plain.begin() + 16));
}

TEST_F(RankingTable, CapTimeAgainstDefaultsIsNotRankedAndWritesNothing) {
    loadAndInsertRanking(5999999);
    // 10 reports "not ranked": a time equal to the tenth is not better than it.
    EXPECT_EQ(newEntryIndex, 10);
    EXPECT_EQ(table(), kDefaults);
    EXPECT_TRUE(recFiles().empty());
    EXPECT_FALSE(anythingWritten());
}

// ---- insertion ----

struct InsertionCase {
    const char* name;
    Times stored;
    int newTime;
    int expectedIndex;
    Times expectedTable;
};

void PrintTo(const InsertionCase& c, std::ostream* os) { *os << c.name; }

class RankingInsertion : public RankingTable,
                         public ::testing::WithParamInterface<InsertionCase> {};

TEST_P(RankingInsertion, PlacesTheTimeAndSavesOnlyWhenRanked) {
    const InsertionCase& c = GetParam();
    // The stored file is built in this build's format, so it loads as valid.
    const std::string before = fileOf(c.stored);
    recFiles()[kFile] = before;

    loadAndInsertRanking(c.newTime);
    EXPECT_EQ(newEntryIndex, c.expectedIndex);
    EXPECT_EQ(table(), c.expectedTable);
    ASSERT_EQ(fileNames(), std::vector<std::string>{kFile});

    // When the time is not ranked, the file is left byte for byte and nothing is written.
    if (c.expectedIndex == 10) {
        EXPECT_EQ(recFiles()[kFile], before);
        EXPECT_FALSE(anythingWritten());
    } else {
        EXPECT_EQ(recFiles()[kFile], fileOf(c.expectedTable));
        // The next load reads back what was saved.
        loadAndInsertRanking(-1);
        EXPECT_EQ(table(), c.expectedTable);
        EXPECT_EQ(newEntryIndex, -1);
    }
}

// The stored times are not sorted, so the insertion search rule shows in the results.
const Times kUnordered = {50000, 10000, 40000, 20000, 30000, 90000, 60000, 80000, 70000, 100000};
const Times kEqual = Times(10, 50000);

// UnorderedStoredTimes traced: the tenth, 100000, is above 65000, so the time ranks. Indexes 8
// (70000) and 7 (80000) are also above it, so the search stops at 6 (60000). 65000 goes to index
// 7, 80000 and 70000 shift down, and 100000 drops out.
INSTANTIATE_TEST_SUITE_P(
    Cases, RankingInsertion,
    ::testing::Values(
        InsertionCase{"TieGoesAfterTheEqualTime", kTens, 30000, 3,
                      {10000, 20000, 30000, 30000, 40000, 50000, 60000, 70000, 80000, 90000}},
        InsertionCase{"BetterThanAll", kTens, 5000, 0,
                      {5000, 10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000}},
        InsertionCase{"BetweenNinthAndTenth", kTens, 95000, 9,
                      {10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000, 95000}},
        InsertionCase{"EqualToTheNinth", kTens, 90000, 9,
                      {10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000, 90000}},
        InsertionCase{"EqualToTheTenthIsNotRanked", kTens, 100000, 10, kTens},
        InsertionCase{"WorseThanTheTenthIsNotRanked", kTens, 100001, 10, kTens},
        InsertionCase{"TieWithAllTenIsNotRanked", kEqual, 50000, 10, kEqual},
        InsertionCase{"ZeroTime", kTens, 0, 0,
                      {0, 10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000}},
        // An unordered stored table is kept as it is; the search from the ninth upward
        // stops at the first time not above the new one.
        InsertionCase{"UnorderedStoredTimes", kUnordered, 65000, 7,
                      {50000, 10000, 40000, 20000, 30000, 90000, 60000, 65000, 80000, 70000}},
        InsertionCase{"UnorderedBetterThanAll", kUnordered, 5000, 0,
                      {5000, 50000, 10000, 40000, 20000, 30000, 90000, 60000, 80000, 70000}},
        InsertionCase{"LargestStorableTimes", Times(10, 16777215), 5999999, 0,
                      {5999999, 16777215, 16777215, 16777215, 16777215, 16777215, 16777215,
                       16777215, 16777215, 16777215}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RankingTable, ViewingAValidFileShowsItAsStoredAndWritesNothing) {
    const std::string before = fileOf(kUnordered);
    recFiles()[kFile] = before;
    loadAndInsertRanking(-1);
    EXPECT_EQ(newEntryIndex, -1);
    EXPECT_EQ(table(), kUnordered);
    EXPECT_EQ(recFiles()[kFile], before);
    EXPECT_FALSE(anythingWritten());
}

// Each call reloads from the file, so an erased file brings back the defaults even after a valid
// load.
TEST_F(RankingTable, EveryCallReplacesTheTableWithTheFile) {
    recFiles()[kFile] = fileOf(kTens);
    loadAndInsertRanking(-1);
    recFiles().erase(kFile);
    loadAndInsertRanking(-1);
    EXPECT_EQ(table(), kDefaults);
}

// ---- bad files ----

TEST_F(RankingTable, ShortFilesGiveDefaultsAndAreLeftAlone) {
    const std::string valid = fileOf(kTens);
    // Every length below 32 is rejected.
    for (size_t length = 0; length < 32; ++length) {
        SCOPED_TRACE(length);
        recReset();
        recFiles()[kFile] = valid.substr(0, length);
        loadAndInsertRanking(-1);
        EXPECT_EQ(table(), kDefaults);
        EXPECT_EQ(recFiles()[kFile], valid.substr(0, length));
        EXPECT_FALSE(anythingWritten());
        // The file is closed even when it was short.
        EXPECT_EQ(recCallsOf("CloseFile").size(), 1u);
    }
}

TEST_F(RankingTable, ShortFileIsReplacedByTheFirstRankedGame) {
    recFiles()[kFile] = fileOf(kTens).substr(0, 31);
    loadAndInsertRanking(83450);
    EXPECT_EQ(newEntryIndex, 0);
    Times expected = kDefaults;
    expected[0] = 83450;
    EXPECT_EQ(recFiles()[kFile], fileOf(expected));
}

TEST_F(RankingTable, LongerFileIsReadFromItsFirst32BytesAndSavedAt32) {
    // Eight trailing bytes are ignored on read and are not part of the saved file.
    recFiles()[kFile] = fileOf(kTens) + std::string(8, '\x5A');
    loadAndInsertRanking(-1);
    EXPECT_EQ(table(), kTens);

    loadAndInsertRanking(30000);
    EXPECT_EQ(newEntryIndex, 3);
    // The save writes exactly 32 bytes, so the extra bytes are gone.
    EXPECT_EQ(recFiles()[kFile].size(), 32u);
    loadAndInsertRanking(-1);
    EXPECT_EQ(table()[3], 30000);
}

// A changed byte in the plain half always breaks the CRC. One in the enciphered half
// deciphers to a different block that fails the check, save for one key in 65,536.
TEST_F(RankingTable, AnySingleChangedByteGivesDefaults) {
    const std::string valid = fileOf(kTens);
    for (int position = 0; position < 32; ++position) {
        for (int flip : {0x01, 0x80, 0xFF}) {
            SCOPED_TRACE(testing::Message() << "byte " << position << " ^ " << flip);
            recReset();
            std::string damaged = valid;
            damaged[static_cast<size_t>(position)] ^= static_cast<char>(flip);
            recFiles()[kFile] = damaged;
            loadAndInsertRanking(-1);
            EXPECT_EQ(table(), kDefaults);
            EXPECT_EQ(recFiles()[kFile], damaged);
            EXPECT_FALSE(anythingWritten());
        }
    }
}

TEST_F(RankingTable, FileOfAnotherSeedReadsAsDamaged) {
    unsigned char otherSeed[16];
    // A seed that differs from the real one in the lowest bit of every byte.
    for (int i = 0; i < 16; ++i) otherSeed[i] = static_cast<unsigned char>(rankingKeySeed[i] ^ 0x01);
    unsigned char otherKey[16];
    deriveKeyFromSeed(otherKey, otherSeed);
    recFiles()[kFile] = encipheredWith(plainRecord(kTens), otherKey);
    loadAndInsertRanking(-1);
    EXPECT_EQ(table(), kDefaults);
}

// The kit cannot open it (handle 0), or opens it and cannot read it (a directory of that
// name, a file without read permission).
TEST_F(RankingTable, UnopenableOrUnreadableFileGivesDefaults) {
    struct Case {
        const char* failing;
        size_t closes;  // a handle that was opened is closed again
    };
    // A failed open leaves no handle to close; a failed read leaves one that is then closed.
    for (Case c : {Case{"OpenFile", 0}, Case{"ReadFile", 1}}) {
        SCOPED_TRACE(c.failing);
        recReset();
        const std::string valid = fileOf(kTens);
        recFiles()[kFile] = valid;
        recFailNext(c.failing);
        loadAndInsertRanking(-1);
        EXPECT_EQ(table(), kDefaults);
        EXPECT_EQ(recFiles()[kFile], valid);
        EXPECT_FALSE(anythingWritten());
        EXPECT_EQ(recCallsOf("CloseFile").size(), c.closes);
    }
}

// ---- saving ----

TEST_F(RankingTable, SaveGoesThroughANewFileRenamedOverTheOld) {
    recFiles()[kFile] = fileOf(kTens);
    loadAndInsertRanking(30000);

    auto creates = recCallsOf("CreateFileA");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].text, kRankingTempFileName);
    // CREATE_NEW fails if the name already exists, so a new record is never written into an older
    // file.
    EXPECT_EQ(creates[0].args[0], GENERIC_WRITE);
    EXPECT_EQ(creates[0].args[1], 0);  // not shared while written
    EXPECT_EQ(creates[0].args[2], CREATE_NEW);
    ASSERT_EQ(recCallsOf("WriteFile").size(), 1u);
    EXPECT_EQ(recCallsOf("WriteFile")[0].args[0], 32);
    // Flushed before close and rename, so the record is on disk before it replaces the old file.
    EXPECT_EQ(recCallsOf("FlushFileBuffers").size(), 1u);
    EXPECT_EQ(recCallsOf("CloseHandle").size(), 1u);
    auto moves = recCallsOf("MoveFileExA");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].text, std::string(kRankingTempFileName) + " -> " + kFile);
    // MOVEFILE_REPLACE_EXISTING lets the rename overwrite the old file, and MOVEFILE_WRITE_THROUGH
    // makes the call return only after the move is done on disk.
    EXPECT_EQ(moves[0].args[0], MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    EXPECT_EQ(fileNames(), std::vector<std::string>{kFile});
}

// A temporary file left by a crash must not block later saves.
TEST_F(RankingTable, StaleTemporaryFileDoesNotBlockTheSave) {
    recFiles()[kFile] = fileOf(kTens);
    // Creating this name with CREATE_NEW would fail, so the save must clear the leftover first;
    // afterwards only the ranking file remains.
    recFiles()[kRankingTempFileName] = "left over";
    loadAndInsertRanking(30000);
    EXPECT_EQ(newEntryIndex, 3);
    EXPECT_EQ(fileNames(), std::vector<std::string>{kFile});
    loadAndInsertRanking(-1);
    EXPECT_EQ(table()[3], 30000);
}

TEST_F(RankingTable, SaveSaysTheFileWasReplaced) {
    recFiles()[kFile] = fileOf(kTens);
    Times times = kTens;
    times[0] = 5000;
    // saveRankingFile returns true once the rename has replaced the file.
    EXPECT_TRUE(saveRankingFile(times.data()));
    EXPECT_EQ(recFiles()[kFile], fileOf(times));
    EXPECT_EQ(fileNames(), std::vector<std::string>{kFile});
}

class RankingSaveFailure : public RankingTable,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(RankingSaveFailure, KeepsThePreviousFileAndLeavesNothingBehind) {
    const std::string before = fileOf(kTens);
    recFiles()[kFile] = before;
    recFailNext(GetParam());

    // The save fails at the step named by the parameter.
    loadAndInsertRanking(30000);
    // The new time stays in memory and is shown as ranked ...
    EXPECT_EQ(newEntryIndex, 3);
    EXPECT_EQ(table()[3], 30000);
    // ... while the file is the old one, byte for byte, and alone.
    EXPECT_EQ(recFiles()[kFile], before);
    EXPECT_EQ(fileNames(), std::vector<std::string>{kFile});

    // The next load rereads the old file.
    loadAndInsertRanking(-1);
    EXPECT_EQ(table(), kTens);
}

TEST_P(RankingSaveFailure, SaveSaysTheFileWasNotReplaced) {
    const std::string before = fileOf(kTens);
    recFiles()[kFile] = before;
    recFailNext(GetParam());
    Times times = kTens;
    times[0] = 5000;
    EXPECT_FALSE(saveRankingFile(times.data()));
    EXPECT_EQ(recFiles()[kFile], before);
    EXPECT_EQ(fileNames(), std::vector<std::string>{kFile});
}

TEST_P(RankingSaveFailure, WithoutAPreviousFileLeavesNoFileAtAll) {
    recFailNext(GetParam());
    loadAndInsertRanking(83450);
    EXPECT_EQ(newEntryIndex, 0);
    EXPECT_EQ(rankingTimes[0], 83450);
    // Even the temporary file is gone after the failed step.
    EXPECT_TRUE(recFiles().empty());
}

// One case for each step of the save, in the order the save makes them.
INSTANTIATE_TEST_SUITE_P(EachStep, RankingSaveFailure,
                         ::testing::Values("CreateFileA", "WriteFile", "FlushFileBuffers",
                                           "CloseHandle", "MoveFileExA"));

}  // namespace
