// Reading files by small integer handles (0 is never a handle).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "kit/kit.h"

namespace {

std::array<int, 64> openFiles = [] {
    std::array<int, 64> slots {};
    slots.fill(-1);
    return slots;
}();

int descriptorOf(int handle) {
    if (handle < 1 || handle > static_cast<int>(openFiles.size())) return -1;
    return openFiles[handle - 1];
}

}  // namespace

int kitOpenFile(const char* fileName, int) {
    if (!fileName) return 0;
    // Non-blocking, so that a pipe put in the file's place cannot hang the game; only a
    // regular file is read.
    int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return 0;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    for (std::size_t i = 0; i < openFiles.size(); ++i) {
        if (openFiles[i] < 0) {
            openFiles[i] = fd;
            return static_cast<int>(i) + 1;
        }
    }
    close(fd);
    return 0;
}

int kitReadFile(void* buffer, int size, int handle) {
    int fd = descriptorOf(handle);
    if (fd < 0 || !buffer) return -1;
    int delivered = 0;
    while (delivered < size) {
        ssize_t got = read(fd, static_cast<char*>(buffer) + delivered, size - delivered);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // end of file, or an error: what came so far is the answer
        delivered += static_cast<int>(got);
    }
    return delivered;
}

int kitCloseFile(int handle) {
    int fd = descriptorOf(handle);
    if (fd < 0) return -1;
    openFiles[handle - 1] = -1;
    close(fd);
    return 0;
}
