/*
 * Tests the kit's file handles against a ten-byte file holding "0123456789", written fresh into
 * its own folder before each test and removed after it. Opening returns a nonzero handle, or 0
 * when it fails. Reading returns the number of bytes read, 0 at the end of the file, and -1 for a
 * handle that is not open. Closing returns 0, or -1 for a bad handle.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/kit.h"

namespace {

namespace fs = std::filesystem;

class FileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test programs running at the same time out of
        // each other's files.
        folder = fs::temp_directory_path() / ("kit_file_test_" + std::to_string(getpid()));
        fs::create_directories(folder);
        std::ofstream(folder / "ten.dat", std::ios::binary) << "0123456789";
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string file(const char* name) const { return (folder / name).string(); }

    fs::path folder;
};

TEST_F(FileTest, ReadsWhatThereIsThenNothing) {
    int handle = kitOpenFile(file("ten.dat").c_str(), 0);
    ASSERT_NE(handle, 0);
    char buffer[32] = {};
    EXPECT_EQ(kitReadFile(buffer, 4, handle), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Four of the ten bytes are already read, so six are left, and the read returns 6 even though
    // 32 were asked for.
    EXPECT_EQ(kitReadFile(buffer, 32, handle), 6);  // asked for more than is left
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(kitReadFile(buffer, 32, handle), 0);
    EXPECT_EQ(kitReadFile(buffer, 0, handle), 0);
    EXPECT_EQ(kitCloseFile(handle), 0);
}

TEST_F(FileTest, OnlyRegularFilesOpen) {
    EXPECT_EQ(kitOpenFile(file("missing.dat").c_str(), 0), 0);
    EXPECT_EQ(kitOpenFile(folder.string().c_str(), 0), 0);
    EXPECT_EQ(kitOpenFile(nullptr, 0), 0);
    // A pipe in the file's place is refused rather than waited on.
    ASSERT_EQ(mkfifo(file("pipe.dat").c_str(), 0600), 0);
    EXPECT_EQ(kitOpenFile(file("pipe.dat").c_str(), 0), 0);
}

TEST_F(FileTest, BadHandlesAreRefused) {
    char buffer[4];
    // A failed open returns 0, so 0 can never name an open file.
    for (int bad : {0, -1, 65, 100000}) {
        EXPECT_EQ(kitReadFile(buffer, 4, bad), -1) << bad;
        EXPECT_EQ(kitCloseFile(bad), -1) << bad;
    }
    int handle = kitOpenFile(file("ten.dat").c_str(), 0);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(kitCloseFile(handle), 0);
    // Once closed, the handle is refused by both close and read.
    EXPECT_EQ(kitCloseFile(handle), -1);
    EXPECT_EQ(kitReadFile(buffer, 4, handle), -1);
}

TEST_F(FileTest, HandlesAreIndependentAndReused) {
    int first = kitOpenFile(file("ten.dat").c_str(), 0);
    int second = kitOpenFile(file("ten.dat").c_str(), 0);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    char a[3], b[3];
    EXPECT_EQ(kitReadFile(a, 3, first), 3);
    EXPECT_EQ(kitReadFile(b, 3, second), 3);
    EXPECT_EQ(std::string(b, 3), "012");  // each handle reads from its own position
    EXPECT_EQ(kitCloseFile(first), 0);
    int third = kitOpenFile(file("ten.dat").c_str(), 0);
    EXPECT_NE(third, 0);
    // The third handle may take the slot that first freed, so it is only checked against second,
    // which is still open.
    EXPECT_NE(third, second);
    kitCloseFile(second);
    kitCloseFile(third);
}

}  // namespace
