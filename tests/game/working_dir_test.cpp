// Finding the program's own folder: the two path scans, and which system calls the
// start-up makes on each of its two paths.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/working_dir.h"
#include "kit/kit.h"
#include "kit/kit_recording.h"

namespace {

// Copies the path and its terminating zero into a buffer, lets cutToFolderAnsi cut it in place,
// then reads back up to the first zero; the length passed counts that zero.
std::string folderAnsi(const std::string& path, char separator) {
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    cutToFolderAnsi(buffer.data(), static_cast<int>(buffer.size()), separator);
    return buffer.data();
}

// The UTF-16 counterpart of folderAnsi, built the same way: the buffer holds the path and one
// zero, and its full size is passed.
std::u16string folderWide(const std::u16string& path, char16_t separator) {
    std::vector<char16_t> buffer(path.begin(), path.end());
    buffer.push_back(0);
    cutToFolderWide(buffer.data(), static_cast<int>(buffer.size()), separator);
    return buffer.data();
}

struct AnsiCase {
    const char* name;
    std::string path;
    char separator;
    std::string folder;
};

void PrintTo(const AnsiCase& c, std::ostream* os) { *os << c.name; }

class AnsiScanTest : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiScanTest, CutsAtTheLastSeparatorOutsideDoubleByteCharacters) {
    EXPECT_EQ(folderAnsi(GetParam().path, GetParam().separator), GetParam().folder);
}

// With no separator the path comes back whole; a cut at the very first byte keeps that separator,
// so the root survives; otherwise the last separator found is overwritten with the zero.
INSTANTIATE_TEST_SUITE_P(
    Paths, AnsiScanTest,
    ::testing::Values(
        AnsiCase{"DriveRoot", "C:\\kotarun.exe", '\\', "C:"},
        AnsiCase{"NoSeparator", "kotarun.exe", '\\', "kotarun.exe"},
        AnsiCase{"PlainFolder", "C:\\games\\kotarun\\kotarun.exe", '\\', "C:\\games\\kotarun"},
        // 表 is 0x95 0x5C: its second byte is not a separator.
        AnsiCase{"SecondByteIsBackslash", "C:\\\x95\x5C\\kotarun.exe", '\\', "C:\\\x95\x5C"},
        AnsiCase{"SecondByteAtTheEnd", "C:\\games\\\x95\x5C", '\\', "C:\\games"},
        // A half-width katakana (0xB1) is taken as a first byte and hides the backslash
        // after it; the cut falls at the one before.
        AnsiCase{"HalfWidthKatakanaBeforeBackslash", "C:\\dir\\\xB1\\kotarun.exe", '\\',
                 "C:\\dir"},
        AnsiCase{"FirstByteBeforeTheZero", "C:\\dir\\x\x81", '\\', "C:\\dir"},
        AnsiCase{"LinuxFolder", "/opt/kotarun/kotarun", '/', "/opt/kotarun"},
        AnsiCase{"LinuxRootKeepsTheRoot", "/kotarun", '/', "/"}),
    [](const auto& info) { return std::string(info.param.name); });

// Neither buffer holds a zero, so the given size alone bounds the scan; the first byte in the last
// slot has no second byte, yet the earlier backslash is still cut.
TEST(AnsiScan, NeverReadsPastTheBuffer) {
    // No terminating zero inside the buffer; the last byte is a first byte.
    std::vector<char> buffer = {'a', '\\', 'b', '\x81'};
    cutToFolderAnsi(buffer.data(), static_cast<int>(buffer.size()), '\\');
    EXPECT_EQ(std::string(buffer.data(), 1), "a");
    EXPECT_EQ(buffer[1], '\0');

    std::vector<char> plain = {'a', 'b', '\\', 'c'};
    cutToFolderAnsi(plain.data(), static_cast<int>(plain.size()), '\\');
    EXPECT_EQ(plain[2], '\0');
}

// The zero at index 3 ends the path, so the cut lands at index 1 and the backslash at index 4 is
// left as it was.
TEST(AnsiScan, StopsAtTheZero) {
    // A separator after the terminating zero is not part of the path.
    std::vector<char> buffer = {'a', '\\', 'b', '\0', '\\', 'c', '\0'};
    cutToFolderAnsi(buffer.data(), static_cast<int>(buffer.size()), '\\');
    EXPECT_EQ(std::string(buffer.data()), "a");
    EXPECT_EQ(buffer[4], '\\');
}

// The wide scan treats 表 and ｱ as single units, so the backslash after either is a separator,
// unlike the half-width case of the ANSI scan.
TEST(WideScan, CutsAtTheLastSeparator) {
    EXPECT_EQ(folderWide(u"C:\\kotarun.exe", u'\\'), u"C:");
    EXPECT_EQ(folderWide(u"kotarun.exe", u'\\'), u"kotarun.exe");
    EXPECT_EQ(folderWide(u"C:\\表\\kotarun.exe", u'\\'), u"C:\\表");
    EXPECT_EQ(folderWide(u"C:\\ｱ\\kotarun.exe", u'\\'), u"C:\\ｱ");
    EXPECT_EQ(folderWide(u"/home/ゲーム/kotarun", u'/'), u"/home/ゲーム");
    EXPECT_EQ(folderWide(u"/kotarun", u'/'), u"/");
}

TEST(WideScan, NeverReadsPastTheBuffer) {
    std::vector<char16_t> buffer = {u'a', u'\\', u'b', u'c'};
    cutToFolderWide(buffer.data(), static_cast<int>(buffer.size()), u'\\');
    EXPECT_EQ(buffer[1], 0);
}

// ---- the system calls on each path ----

std::vector<std::string> systemCalls() {
    // Op names of every call recorded since SetUp's reset, in call order; the tests compare whole
    // sequences, so an added or reordered system call fails them.
    std::vector<std::string> ops;
    for (const auto& c : recCalls()) ops.push_back(c.op);
    return ops;
}

class WorkingDirTest : public ::testing::Test {
protected:
    void SetUp() override { recReset(); }
};

// The wide path: kernel32 is loaded, both wide functions are looked up before either is called,
// and the library is freed after the directory is set.
TEST_F(WorkingDirTest, WidePathSetsTheProgramsFolder) {
    recSetModulePath("/opt/kotarun/kotarun");
    setWorkingDirToExeDir();
    EXPECT_EQ(systemCalls(),
              (std::vector<std::string>{"LoadLibraryA", "GetProcAddress", "GetProcAddress",
                                        "GetModuleFileNameW", "SetCurrentDirectoryW",
                                        "FreeLibrary"}));
    EXPECT_EQ(recCallsOf("LoadLibraryA")[0].text, "kernel32.dll");
    EXPECT_EQ(recCallsOf("GetProcAddress")[0].text, "GetModuleFileNameW");
    EXPECT_EQ(recCallsOf("GetProcAddress")[1].text, "SetCurrentDirectoryW");
    // The first argument is the buffer size in wide characters.
    EXPECT_EQ(recCallsOf("GetModuleFileNameW")[0].args[0], 32768);
    EXPECT_EQ(recCurrentDirectories(), std::vector<std::string>{"/opt/kotarun"});
}

// An empty wide name leaves the directory alone without falling back to the ANSI calls, and the
// library is still freed exactly once.
TEST_F(WorkingDirTest, EmptyWideModuleNameChangesNothing) {
    recSetModulePathW(u"");
    setWorkingDirToExeDir();
    EXPECT_TRUE(recCurrentDirectories().empty());
    EXPECT_TRUE(recCallsOf("GetModuleFileNameA").empty());  // no ANSI retry
    EXPECT_EQ(recCallsOf("FreeLibrary").size(), 1u);
}

// When loading fails, no function is looked up and nothing is freed; the ANSI buffer size is 261.
TEST_F(WorkingDirTest, NoLibraryTakesTheAnsiPath) {
    recSetLoadLibraryFails(true);
    recSetModulePath("/opt/kotarun/kotarun");
    setWorkingDirToExeDir();
    EXPECT_EQ(systemCalls(), (std::vector<std::string>{"LoadLibraryA", "GetModuleFileNameA",
                                                       "SetCurrentDirectoryA"}));
    EXPECT_EQ(recCallsOf("GetModuleFileNameA")[0].args[0], 261);
    EXPECT_EQ(recCurrentDirectories(), std::vector<std::string>{"/opt/kotarun"});
}

// SetUp resets only once per test, so each pass resets itself; with either wide function missing,
// neither is called, the ANSI calls set the folder, and FreeLibrary comes last.
TEST_F(WorkingDirTest, MissingWideFunctionTakesTheAnsiPathAndFreesTheLibrary) {
    for (const char* missing : {"GetModuleFileNameW", "SetCurrentDirectoryW"}) {
        SCOPED_TRACE(missing);
        recReset();
        recSetMissingProc(missing);
        recSetModulePath("/opt/kotarun/kotarun");
        setWorkingDirToExeDir();
        EXPECT_TRUE(recCallsOf("GetModuleFileNameW").empty());
        EXPECT_TRUE(recCallsOf("SetCurrentDirectoryW").empty());
        EXPECT_EQ(recCurrentDirectories(), std::vector<std::string>{"/opt/kotarun"});
        ASSERT_FALSE(recCalls().empty());
        EXPECT_EQ(recCalls().back().op, "FreeLibrary");
    }
}

// Failed load and empty ANSI name: no directory is set, and FreeLibrary is not called since
// nothing was loaded.
TEST_F(WorkingDirTest, EmptyAnsiModuleNameChangesNothing) {
    recSetLoadLibraryFails(true);
    recSetModulePath("");
    setWorkingDirToExeDir();
    EXPECT_TRUE(recCurrentDirectories().empty());
    EXPECT_TRUE(recCallsOf("FreeLibrary").empty());
}

}  // namespace
