// The system services the start-up and the ranking save call by their Windows names,
// on Linux system calls. Paths go through UTF-16 losslessly: a byte that is no part of
// valid UTF-8 travels as the lone surrogate U+DC00 + byte and comes back as that byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "kit/kit.h"

namespace {

char kernel32Module;  // its address is the module handle LoadLibraryA gives

constexpr BOOL failed = 0;
constexpr BOOL succeeded = 1;

std::string ownPath() {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// Length of the valid UTF-8 sequence at text[i] and its code point; 0 when there is none.
int decodeUtf8(const std::string& text, std::size_t i, char32_t& codePoint) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < smallest[length] || codePoint > 0x10FFFF) return 0;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    return length;
}

std::u16string utf8ToUtf16(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        int length = decodeUtf8(text, i, c);
        if (length == 0) {
            out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

// False for a lone surrogate that stands for no byte.
bool utf16ToUtf8(const WCHAR* text, std::string& out) {
    for (std::size_t i = 0; text[i] != 0; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out += static_cast<char>(c - 0xDC00);
            continue;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1); }

int descriptorOf(HANDLE file) {
    std::intptr_t value = reinterpret_cast<std::intptr_t>(file);
    if (file == INVALID_HANDLE_VALUE || value < 1 || value - 1 > INT_MAX) return -1;
    return static_cast<int>(value - 1);
}

// Makes a rename durable: the folder that holds the new name is written out too. Done
// as far as the system lets it; the rename itself has been made either way.
void syncFolderOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    std::string folder = !slash ? "." : slash == path ? "/" : std::string(path, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

HMODULE LoadLibraryA(const char* name) {
    return name && strcasecmp(name, "kernel32.dll") == 0 ? &kernel32Module : nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (module != &kernel32Module || !name) return nullptr;
    if (std::strcmp(name, "GetModuleFileNameW") == 0)
        return reinterpret_cast<FARPROC>(&GetModuleFileNameW);
    if (std::strcmp(name, "SetCurrentDirectoryW") == 0)
        return reinterpret_cast<FARPROC>(&SetCurrentDirectoryW);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) { return module == &kernel32Module ? succeeded : failed; }

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size) {
    if (module || !buffer || size == 0) return 0;
    std::string path = ownPath();
    if (path.empty()) return 0;
    std::size_t stored = path.size() < size - 1 ? path.size() : size - 1;
    std::memcpy(buffer, path.data(), stored);
    buffer[stored] = 0;
    return static_cast<DWORD>(stored);
}

DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD size) {
    if (module || !buffer || size == 0) return 0;
    std::u16string path = utf8ToUtf16(ownPath());
    if (path.empty()) return 0;
    std::size_t stored = path.size() < size - 1 ? path.size() : size - 1;
    if (stored > 0 && stored < path.size() && path[stored - 1] >= 0xD800 && path[stored - 1] <= 0xDBFF)
        --stored;  // never half a surrogate pair
    std::memcpy(buffer, path.data(), stored * sizeof(WCHAR));
    buffer[stored] = 0;
    return static_cast<DWORD>(stored);
}

BOOL SetCurrentDirectoryA(const char* path) {
    return path && chdir(path) == 0 ? succeeded : failed;
}

BOOL SetCurrentDirectoryW(const WCHAR* path) {
    std::string bytes;
    if (!path || !utf16ToUtf8(path, bytes)) return failed;
    return chdir(bytes.c_str()) == 0 ? succeeded : failed;
}

HANDLE CreateFileA(const char* name, DWORD access, DWORD, void*, DWORD creation, DWORD, HANDLE) {
    if (!name || !(access & GENERIC_WRITE)) return INVALID_HANDLE_VALUE;
    int flags = O_WRONLY | O_CLOEXEC;
    if (creation == CREATE_ALWAYS) flags |= O_CREAT | O_TRUNC;
    else if (creation == CREATE_NEW) flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
    else return INVALID_HANDLE_VALUE;
    int fd = open(name, flags, 0644);
    return fd < 0 ? INVALID_HANDLE_VALUE : handleOf(fd);
}

BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void*) {
    if (written) *written = 0;
    int fd = descriptorOf(file);
    if (fd < 0 || (!data && size > 0)) return failed;
    DWORD done = 0;
    while (done < size) {
        ssize_t count = write(fd, static_cast<const char*>(data) + done, size - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += static_cast<DWORD>(count);
    }
    if (written) *written = done;
    return done == size ? succeeded : failed;
}

BOOL FlushFileBuffers(HANDLE file) {
    int fd = descriptorOf(file);
    return fd >= 0 && fsync(fd) == 0 ? succeeded : failed;
}

BOOL CloseHandle(HANDLE file) {
    int fd = descriptorOf(file);
    if (fd < 0) return failed;
    // On Linux the descriptor is gone even when close is interrupted.
    return close(fd) == 0 || errno == EINTR ? succeeded : failed;
}

BOOL MoveFileExA(const char* from, const char* to, DWORD flags) {
    if (!from || !to) return failed;
    int moved;
    if (flags & MOVEFILE_REPLACE_EXISTING) {
        moved = rename(from, to);
    } else {
        moved = renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {  // a file system without the no-replace form
            struct stat info {};
            if (lstat(to, &info) == 0) return failed;
            moved = rename(from, to);
        }
    }
    if (moved != 0) return failed;
    // The result is the rename's: it stands whatever the sync does, which only decides
    // whether the new name survives a crash of the machine.
    if (flags & MOVEFILE_WRITE_THROUGH) syncFolderOf(to);
    return succeeded;
}

BOOL DeleteFileA(const char* name) { return name && unlink(name) == 0 ? succeeded : failed; }

int lstrlenA(const char* text) {
    if (!text) return 0;
    std::size_t length = std::strlen(text);
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}
