#include "app/working_dir.h"

#include "app/game.h"

namespace {

constexpr int kWidePathUnits = 32768;  // the longest path the system hands out, with its zero
constexpr int kAnsiPathBytes = 261;

using GetModuleFileNameWProc = DWORD (*)(HMODULE, WCHAR*, DWORD);
using SetCurrentDirectoryWProc = BOOL (*)(const WCHAR*);

// Cutting at index 0 would leave an empty name, which no system takes for the root.
int keepRoot(int cut) { return cut == 0 ? 1 : cut; }

}  // namespace

void cutToFolderWide(WCHAR* path, int size, WCHAR separator) {
    int last = -1;
    for (int i = 0; i < size && path[i] != 0; ++i)
        if (path[i] == separator) last = i;
    if (last < 0) return;
    last = keepRoot(last);
    if (last < size) path[last] = 0;
}

void cutToFolderAnsi(char* path, int size, char separator) {
    int last = -1;
    int i = 0;
    while (i < size && path[i] != '\0') {
        if (static_cast<unsigned char>(path[i]) >= 0x80) {
            // The second byte of a double-byte character is never looked at.
            if (i + 1 >= size || path[i + 1] == '\0') break;
            i += 2;
            continue;
        }
        if (path[i] == separator) last = i;
        ++i;
    }
    if (last < 0) return;
    last = keepRoot(last);
    if (last < size) path[last] = '\0';
}

// The wide functions are looked up at run time; the ANSI ones stand in when they are missing.
void setWorkingDirToExeDir() {
    HMODULE kernel = LoadLibraryA("kernel32.dll");
    GetModuleFileNameWProc getModuleFileNameW = nullptr;
    SetCurrentDirectoryWProc setCurrentDirectoryW = nullptr;
    if (kernel) {
        getModuleFileNameW =
            reinterpret_cast<GetModuleFileNameWProc>(GetProcAddress(kernel, "GetModuleFileNameW"));
        setCurrentDirectoryW = reinterpret_cast<SetCurrentDirectoryWProc>(
            GetProcAddress(kernel, "SetCurrentDirectoryW"));
    }

    if (getModuleFileNameW && setCurrentDirectoryW) {
        static WCHAR path[kWidePathUnits];
        for (WCHAR& unit : path) unit = 0;
        if (getModuleFileNameW(nullptr, path, kWidePathUnits) != 0) {
            cutToFolderWide(path, kWidePathUnits, static_cast<WCHAR>(kitPathSeparator));
            setCurrentDirectoryW(path);
        }
        FreeLibrary(kernel);
        return;
    }

    char path[kAnsiPathBytes] = {};
    if (GetModuleFileNameA(nullptr, path, kAnsiPathBytes) != 0) {
        cutToFolderAnsi(path, kAnsiPathBytes, kitPathSeparator);
        SetCurrentDirectoryA(path);
    }
    if (kernel) FreeLibrary(kernel);
}
