// The Windows-named system stand-ins, as the start-up and the ranking save use them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/kit.h"

namespace {

namespace fs = std::filesystem;

using GetModuleFileNameWFunction = DWORD (*)(HMODULE, WCHAR*, DWORD);
using SetCurrentDirectoryWFunction = BOOL (*)(const WCHAR*);

// Reads the whole file as raw bytes, so the content checks below compare exact bytes with no
// newline translation.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture that gives each test its own scratch folder, named by process id, and that records the
// working folder, because several tests change it through the kit or through fs::current_path.
class SystemTest : public testing::Test {
protected:
    void SetUp() override {
        startFolder = fs::current_path();
        folder = fs::temp_directory_path() / ("kit_system_test_" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        // Going back to the start folder before removing the scratch folder keeps the process out
        // of a deleted directory and lets later tests begin where they started.
        fs::current_path(startFolder);
        fs::remove_all(folder);
    }
    // Full path of a name inside the scratch folder, as a narrow string for the A-suffixed calls.
    std::string file(const std::string& name) const { return (folder / name).string(); }

    fs::path startFolder;
    fs::path folder;
};

// LoadLibraryA knows kernel32 under either case and returns the same handle for both spellings.
// Any other library, or null, gives nullptr. GetProcAddress matches names case-sensitively and
// knows only the two wide functions.
TEST(SystemLibrary, OnlyKernel32AndItsTwoWideFunctions) {
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(LoadLibraryA("KERNEL32.DLL"), kernel);
    EXPECT_EQ(LoadLibraryA("user32.dll"), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);

    // The address must be the kit function itself, so code that finds it through GetProcAddress
    // runs the same code as a direct call.
    EXPECT_EQ(GetProcAddress(kernel, "GetModuleFileNameW"), reinterpret_cast<FARPROC>(&GetModuleFileNameW));
    EXPECT_EQ(GetProcAddress(kernel, "SetCurrentDirectoryW"), reinterpret_cast<FARPROC>(&SetCurrentDirectoryW));
    EXPECT_EQ(GetProcAddress(kernel, "GetModuleFileNameA"), nullptr);
    EXPECT_EQ(GetProcAddress(kernel, "getmodulefilenamew"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "GetModuleFileNameW"), nullptr);
    EXPECT_NE(FreeLibrary(kernel), 0);
    EXPECT_EQ(FreeLibrary(nullptr), 0);
}

// The narrow result must equal the target of /proc/self/exe, and the returned count must equal its
// byte length.
TEST(ModuleFileName, IsTheProgramsOwnPath) {
    std::string own = fs::read_symlink("/proc/self/exe").string();
    char narrow[4096] = {};
    ASSERT_EQ(GetModuleFileNameA(nullptr, narrow, sizeof narrow), own.size());
    EXPECT_EQ(std::string(narrow), own);

    WCHAR wide[4096] = {};
    DWORD units = GetModuleFileNameW(nullptr, wide, 4096);
    ASSERT_GT(units, 0u);
    // The wide result is compared as a path, not unit by unit, because the count is in UTF-16 code
    // units and need not match the byte length of own. The unit just past the count must be the
    // terminator.
    EXPECT_EQ(fs::path(std::u16string(wide, units)), fs::path(own));
    EXPECT_EQ(wide[units], 0);
}

// A size of 5 leaves room for four characters and the terminator, so 4 comes back. The sixth
// element keeps its 'x', which shows nothing is written past the given size. A size of 0 gives 0,
// and so does the kernel32 handle in place of null.
TEST(ModuleFileName, IsCutToTheBufferAndZeroTerminated) {
    std::string own = fs::read_symlink("/proc/self/exe").string();
    char narrow[6];
    std::fill(std::begin(narrow), std::end(narrow), 'x');
    EXPECT_EQ(GetModuleFileNameA(nullptr, narrow, 5), 4u);
    EXPECT_EQ(std::string(narrow), own.substr(0, 4));
    EXPECT_EQ(narrow[5], 'x');

    WCHAR wide[6];
    std::fill(std::begin(wide), std::end(wide), u'x');
    EXPECT_EQ(GetModuleFileNameW(nullptr, wide, 5), 4u);
    EXPECT_EQ(wide[4], 0);
    EXPECT_EQ(wide[5], u'x');

    EXPECT_EQ(GetModuleFileNameA(nullptr, narrow, 0), 0u);
    EXPECT_EQ(GetModuleFileNameW(nullptr, wide, 0), 0u);
    EXPECT_EQ(GetModuleFileNameW(LoadLibraryA("kernel32.dll"), wide, 6), 0u);
}

// Follows a start-up sequence: look both wide functions up through kernel32, get the program path,
// cut it at the last kitPathSeparator and change into that folder. Starting in the scratch folder
// means the final check only passes if the folder really moved.
TEST_F(SystemTest, TheStartUpsWidePathReachesTheProgramsFolder) {
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    auto getName = reinterpret_cast<GetModuleFileNameWFunction>(GetProcAddress(kernel, "GetModuleFileNameW"));
    auto setFolder = reinterpret_cast<SetCurrentDirectoryWFunction>(GetProcAddress(kernel, "SetCurrentDirectoryW"));
    ASSERT_TRUE(getName && setFolder);

    fs::current_path(folder);
    // The buffer is static because 32768 two-byte units are too large to keep on the stack
    // comfortably.
    static WCHAR buffer[32768] = {};
    ASSERT_GT(getName(nullptr, buffer, 32768), 0u);
    WCHAR* lastSeparator = nullptr;
    // Walks to the terminator and keeps the last separator it sees, so for "/a/b/prog" the cut
    // leaves "/a/b".
    for (WCHAR* p = buffer; *p; ++p)
        if (*p == kitPathSeparator) lastSeparator = p;
    ASSERT_NE(lastSeparator, nullptr);
    *lastSeparator = 0;
    EXPECT_NE(setFolder(buffer), 0);
    EXPECT_EQ(fs::current_path(), fs::read_symlink("/proc/self/exe").parent_path());
}

// Each case makes a folder from raw bytes, enters it through the wide path, and then checks that
// the current folder's name is exactly those bytes. The last case expects the lone low surrogates
// 0xDCFF and 0xDC80 to come out as the single bytes 0xFF and 0x80.
TEST_F(SystemTest, WideFolderNamesReachTheFileSystemByteForByte) {
    struct Case {
        std::u16string wide;
        std::string bytes;
    };
    const Case cases[] = {
        {u"kotarun", "kotarun"},
        {u"コタルン 1.0.1", "\xE3\x82\xB3\xE3\x82\xBF\xE3\x83\xAB\xE3\x83\xB3 1.0.1"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},                   // a surrogate pair
        {u"raw\xDCFF\xDC80", "raw\xFF\x80"},                   // bytes that are not UTF-8
    };
    for (const Case& c : cases) {
        fs::create_directory(folder / c.bytes);
        // The prefix and the name are joined in UTF-16, so the whole path goes through the same
        // conversion.
        std::u16string path = folder.u16string() + u"/" + c.wide;
        EXPECT_NE(SetCurrentDirectoryW(path.c_str()), 0) << c.bytes;
        EXPECT_EQ(fs::current_path().filename().string(), c.bytes);
    }
}

// A lone high surrogate, a missing folder, null and an empty narrow path must each fail and leave
// the folder unchanged. Only the final valid call moves it.
TEST_F(SystemTest, AFailedChangeLeavesTheFolderAsItWas) {
    fs::current_path(folder);
    const WCHAR loneHighSurrogate[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(SetCurrentDirectoryW(loneHighSurrogate), 0);
    EXPECT_EQ(SetCurrentDirectoryW(u"/no/such/folder"), 0);
    EXPECT_EQ(SetCurrentDirectoryW(nullptr), 0);
    EXPECT_EQ(SetCurrentDirectoryA("/no/such/folder"), 0);
    EXPECT_EQ(SetCurrentDirectoryA(""), 0);
    EXPECT_EQ(SetCurrentDirectoryA(nullptr), 0);
    EXPECT_EQ(fs::current_path(), folder);
    // c_str() yields a char pointer here because std::filesystem paths are narrow on POSIX.
    EXPECT_NE(SetCurrentDirectoryA(startFolder.c_str()), 0);
    EXPECT_EQ(fs::current_path(), startFolder);
}

// Starting from a longer file proves that CREATE_ALWAYS truncates rather than overwrites in place.
// umask is fixed at 022 only around the call and restored right after, so the expected rw-r--r--
// mode does not depend on the caller's mask.
TEST_F(SystemTest, CreateAlwaysWritesAFreshFile) {
    std::ofstream(file("table.dat")) << "an older and much longer content";
    mode_t previousMask = umask(022);
    HANDLE out = CreateFileA(file("table.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    umask(previousMask);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    ASSERT_NE(out, nullptr);
    // written starts at 99, so the checks prove that WriteFile sets it, including to 0 for an
    // empty write.
    DWORD written = 99;
    EXPECT_NE(WriteFile(out, "0123456789", 10, &written, nullptr), 0);
    EXPECT_EQ(written, 10u);
    EXPECT_NE(WriteFile(out, "", 0, &written, nullptr), 0);
    EXPECT_EQ(written, 0u);
    EXPECT_NE(FlushFileBuffers(out), 0);
    EXPECT_NE(CloseHandle(out), 0);
    EXPECT_EQ(readAll(folder / "table.dat"), "0123456789");
    EXPECT_EQ(fs::status(folder / "table.dat").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// CREATE_NEW must refuse an existing file and leave its content alone. It must also refuse a
// dangling symlink without creating the link's target. A new name still succeeds.
TEST_F(SystemTest, CreateNewNeitherReplacesNorFollowsLinks) {
    std::ofstream(file("existing.dat")) << "keep";
    fs::create_symlink(folder / "target.dat", folder / "link.dat");
    auto createNew = [&](const std::string& name) {
        return CreateFileA(file(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    EXPECT_EQ(createNew("existing.dat"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(readAll(folder / "existing.dat"), "keep");
    EXPECT_EQ(createNew("link.dat"), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fs::exists(folder / "target.dat"));

    HANDLE fresh = createNew("fresh.dat");
    ASSERT_NE(fresh, INVALID_HANDLE_VALUE);
    EXPECT_NE(CloseHandle(fresh), 0);
    EXPECT_TRUE(fs::is_regular_file(folder / "fresh.dat"));
}

TEST_F(SystemTest, CreateFailsCleanly) {
    // Each call fails for a different reason: a missing parent folder, a path that is a directory,
    // no access rights, the creation value 3, and a null name. Because a.dat must not exist
    // afterwards, a failing call must not create the file before it gives up.
    auto create = [&](const std::string& path, DWORD access, DWORD creation) {
        return CreateFileA(path.c_str(), access, 0, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    EXPECT_EQ(create(file("no/such/folder.dat"), GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(create(folder.string(), GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(create(file("a.dat"), 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(create(file("a.dat"), GENERIC_WRITE, 3), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(fs::exists(folder / "a.dat"));
}

// Invalid and null handles are refused by every call, and a failed WriteFile still resets the
// count from 99 to 0.
TEST(BadHandles, AreRefusedWithoutHarm) {
    DWORD written = 99;
    EXPECT_EQ(WriteFile(INVALID_HANDLE_VALUE, "x", 1, &written, nullptr), 0);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(WriteFile(nullptr, "x", 1, &written, nullptr), 0);
    EXPECT_EQ(FlushFileBuffers(INVALID_HANDLE_VALUE), 0);
    EXPECT_EQ(CloseHandle(INVALID_HANDLE_VALUE), 0);
    EXPECT_EQ(CloseHandle(nullptr), 0);
}

// Without MOVEFILE_REPLACE_EXISTING the move fails and both files keep their content. With it, the
// target takes the new content and the source disappears. A missing source fails without touching
// the target, and a move to an unused name needs no replace flag.
TEST_F(SystemTest, MoveReplacesOnlyWhenAskedTo) {
    std::ofstream(file("new.tmp")) << "new";
    std::ofstream(file("table.dat")) << "old";
    EXPECT_EQ(MoveFileExA(file("new.tmp").c_str(), file("table.dat").c_str(), 0), 0);
    EXPECT_EQ(readAll(folder / "new.tmp"), "new");
    EXPECT_EQ(readAll(folder / "table.dat"), "old");

    EXPECT_NE(MoveFileExA(file("new.tmp").c_str(), file("table.dat").c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), 0);
    EXPECT_FALSE(fs::exists(folder / "new.tmp"));
    EXPECT_EQ(readAll(folder / "table.dat"), "new");

    EXPECT_EQ(MoveFileExA(file("missing.tmp").c_str(), file("table.dat").c_str(), MOVEFILE_REPLACE_EXISTING), 0);
    EXPECT_EQ(readAll(folder / "table.dat"), "new");
    EXPECT_NE(MoveFileExA(file("table.dat").c_str(), file("moved.dat").c_str(), MOVEFILE_WRITE_THROUGH), 0);
    EXPECT_EQ(readAll(folder / "moved.dat"), "new");
}

// While it lives every descriptor number the process may use is taken, so nothing can be
// opened: a rename, which needs no descriptor, still works; syncing its folder does not.
class NoDescriptorLeft {
public:
    // Opening /dev/null gives the lowest free descriptor number, which is then closed. Lowering
    // the soft limit to that number leaves every allowed number taken, so any new open fails. The
    // hard limit stays as it was, which lets the destructor raise the soft limit back.
    NoDescriptorLeft() {
        getrlimit(RLIMIT_NOFILE, &saved);
        int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
        close(lowestFree);
        rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~NoDescriptorLeft() { setrlimit(RLIMIT_NOFILE, &saved); }
    NoDescriptorLeft(const NoDescriptorLeft&) = delete;
    NoDescriptorLeft& operator=(const NoDescriptorLeft&) = delete;

private:
    // The limits as they were before tightening; the destructor restores them.
    rlimit saved{};
};

// The result says whether the file now has the new name: a rename that was made is not
// reported as failed because its folder could not be synced after it.
TEST_F(SystemTest, MoveThatWasMadeIsReportedEvenWhenItsFolderCannotBeSynced) {
    std::ofstream(file("new.tmp")) << "new";
    std::ofstream(file("table.dat")) << "old";
    // probe records whether an open was still possible under the tightened limit. The assertion
    // after the block fails the test in that case, because the failing folder sync would then not
    // have been exercised.
    int probe;
    BOOL moved;
    {
        // The limit is restored when this block ends, before the assertions and file reads, which
        // need descriptors of their own.
        NoDescriptorLeft full;
        probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (probe >= 0) close(probe);
        moved = MoveFileExA(file("new.tmp").c_str(), file("table.dat").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    ASSERT_LT(probe, 0) << "the folder sync could still have opened its folder";
    EXPECT_NE(moved, 0);
    EXPECT_FALSE(fs::exists(folder / "new.tmp"));
    EXPECT_EQ(readAll(folder / "table.dat"), "new");
}

// A relative name has no folder part, so the write-through sync has to use the current folder.
// Changing into the scratch folder first makes "a.tmp" resolve there.
TEST_F(SystemTest, RelativeMovesSyncTheCurrentFolder) {
    fs::current_path(folder);
    std::ofstream("a.tmp") << "a";
    EXPECT_NE(MoveFileExA("a.tmp", "b.dat", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), 0);
    EXPECT_EQ(readAll(folder / "b.dat"), "a");
}

// Deleting succeeds once, then fails on the now missing file. It refuses a directory and leaves it
// in place, and it fails on null.
TEST_F(SystemTest, DeleteRemovesFilesOnly) {
    std::ofstream(file("gone.tmp")) << "x";
    fs::create_directory(folder / "sub");
    EXPECT_NE(DeleteFileA(file("gone.tmp").c_str()), 0);
    EXPECT_FALSE(fs::exists(folder / "gone.tmp"));
    EXPECT_EQ(DeleteFileA(file("gone.tmp").c_str()), 0);
    EXPECT_EQ(DeleteFileA(file("sub").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(folder / "sub"));
    EXPECT_EQ(DeleteFileA(nullptr), 0);
}

// Bytes are counted, not characters, so the four-byte string gives 4. Null gives 0 rather than
// failing.
TEST(StringLength, CountsBytes) {
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenA(""), 0);
    EXPECT_EQ(lstrlenA("\x96\xDF\x82\xE9"), 4);  // two Shift-JIS characters
    EXPECT_EQ(lstrlenA("+5sec"), 5);
}

}  // namespace
