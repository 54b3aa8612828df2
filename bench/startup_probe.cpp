// Loaded with LD_PRELOAD into a program that startup_bench measures. It counts the heap
// allocations of every thread and writes a line for each pass of the program's main loop
// and for each frame that reaches the window, whichever way it gets there: SDL's window
// surface or renderer, OpenGL, or Xlib's image calls made by the program itself. Passes
// and presents are told apart because a program may skip presenting a frame that did not
// change: a pass begins with the first SDL_PollEvent after one that found no event.
//
// Environment:
//   STARTUP_PROBE_FILE    the file the lines are appended to (nothing is written without it)
//   STARTUP_PROBE_HWM_AT  the pass at which its line also carries VmHWM
//
// One line per present (P, right after the call returns) or pass (F, as it begins):
//   <P or F> <number from 1> <CLOCK_MONOTONIC ns> <thread CPU ns> <allocations so far>
//   <VmHWM kB or -1> <thread id> <function that presented, or SDL_PollEvent>
//
// Nothing here allocates: the lines are formatted by hand and written with write(2).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* old, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {

std::atomic<unsigned long long> allocations {0};
std::atomic<unsigned long long> presents {0};
std::atomic<unsigned long long> passes {0};
int outputFd = -1;
unsigned long long hwmAt = 0;

// Presents that call one another (SDL's surface update calling XShmPutImage, OpenGL's
// swap calling XPutImage) are one frame: only the outermost call on a thread counts.
// Initial-exec: the probe is loaded at start-up, and no TLS access may call malloc.
__attribute__((tls_model("initial-exec"))) thread_local int presentDepth = 0;
// The last SDL_PollEvent on this thread found nothing: the next one begins a pass.
__attribute__((tls_model("initial-exec"))) thread_local bool queueDrained = true;

void countAllocation() { allocations.fetch_add(1, std::memory_order_relaxed); }

__attribute__((constructor)) void openOutput() {
    if (const char* path = std::getenv("STARTUP_PROBE_FILE"))
        outputFd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (const char* at = std::getenv("STARTUP_PROBE_HWM_AT")) hwmAt = std::strtoull(at, nullptr, 10);
}

long long nanoseconds(clockid_t clock) {
    timespec now {};
    clock_gettime(clock, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Peak resident set size in kB, from /proc/self/status; -1 when it cannot be read.
long long peakResidentKb() {
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[8192];
    ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) return -1;
    text[length] = 0;
    const char* field = std::strstr(text, "VmHWM:");
    if (!field) return -1;
    field += 6;
    while (*field == ' ' || *field == '\t') ++field;
    long long kb = 0;
    while (*field >= '0' && *field <= '9') kb = kb * 10 + (*field++ - '0');
    return kb;
}

// Appends a number and a space.
char* putNumber(char* out, long long value) {
    if (value < 0) {
        *out++ = '-';
        value = -value;
    }
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) *out++ = digits[--count];
    *out++ = ' ';
    return out;
}

void record(char kind, std::atomic<unsigned long long>& counter, const char* via) {
    long long monotonic = nanoseconds(CLOCK_MONOTONIC);
    long long threadCpu = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    unsigned long long allocationsSoFar = allocations.load(std::memory_order_relaxed);
    unsigned long long number = counter.fetch_add(1) + 1;
    if (outputFd < 0) return;
    long long peakKb = kind == 'F' && number == hwmAt ? peakResidentKb() : -1;
    char line[256];
    char* out = line;
    *out++ = kind;
    *out++ = ' ';
    out = putNumber(out, static_cast<long long>(number));
    out = putNumber(out, monotonic);
    out = putNumber(out, threadCpu);
    out = putNumber(out, static_cast<long long>(allocationsSoFar));
    out = putNumber(out, peakKb);
    out = putNumber(out, static_cast<long long>(syscall(SYS_gettid)));
    std::size_t viaLength = std::strlen(via);
    std::memcpy(out, via, viaLength);
    out += viaLength;
    *out++ = '\n';
    int savedErrno = errno;
    ssize_t written = write(outputFd, line, static_cast<std::size_t>(out - line));
    (void)written;
    errno = savedErrno;
}

// The next definition of `name`: the one the program would have called without the probe.
// A library that was opened privately (not in the global scope) is looked up by its name.
template <typename Function>
Function nextDefinition(const char* name, const char* library) {
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) {
        if (void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD)) found = dlsym(handle, name);
    }
    return reinterpret_cast<Function>(found);
}

// Runs one present call; records it when it is the outermost one on this thread.
template <typename Call>
auto present(const char* via, Call call) {
    ++presentDepth;
    auto result = call();
    if (--presentDepth == 0) record('P', presents, via);
    return result;
}

}  // namespace

// ---- heap allocations ---------------------------------------------------------------

extern "C" {

void* malloc(std::size_t size) {
    countAllocation();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    countAllocation();
    return __libc_calloc(count, size);
}

void* realloc(void* old, std::size_t size) {
    countAllocation();
    return __libc_realloc(old, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    countAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    countAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    countAllocation();
    if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = __libc_memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(std::size_t size) {
    countAllocation();
    return __libc_valloc(size);
}

void* pvalloc(std::size_t size) {
    countAllocation();
    return __libc_pvalloc(size);
}

// ---- presents -------------------------------------------------------------------------
// Opaque stand-ins for the SDL, Xlib and GLX types: only pointers and handles pass through.

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Rect;
struct _XDisplay;
struct _XGC;
struct _XImage;

// ---- passes of the main loop -------------------------------------------------------------

int SDL_PollEvent(SDL_Event* event) {
    static auto next = nextDefinition<int (*)(SDL_Event*)>("SDL_PollEvent", "libSDL2-2.0.so.0");
    if (queueDrained) record('F', passes, "SDL_PollEvent");
    int found = next(event);
    queueDrained = found == 0;
    return found;
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static auto next = nextDefinition<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface", "libSDL2-2.0.so.0");
    return present("SDL_UpdateWindowSurface", [&] { return next(window); });
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static auto next = nextDefinition<int (*)(SDL_Window*, const SDL_Rect*, int)>(
        "SDL_UpdateWindowSurfaceRects", "libSDL2-2.0.so.0");
    return present("SDL_UpdateWindowSurfaceRects", [&] { return next(window, rects, count); });
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
    static auto next = nextDefinition<void (*)(SDL_Renderer*)>("SDL_RenderPresent", "libSDL2-2.0.so.0");
    present("SDL_RenderPresent", [&] {
        next(renderer);
        return 0;
    });
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    static auto next = nextDefinition<void (*)(SDL_Window*)>("SDL_GL_SwapWindow", "libSDL2-2.0.so.0");
    present("SDL_GL_SwapWindow", [&] {
        next(window);
        return 0;
    });
}

int XPutImage(_XDisplay* display, unsigned long drawable, _XGC* gc, _XImage* image, int sourceX,
              int sourceY, int x, int y, unsigned width, unsigned height) {
    static auto next = nextDefinition<int (*)(_XDisplay*, unsigned long, _XGC*, _XImage*, int, int, int,
                                              int, unsigned, unsigned)>("XPutImage", "libX11.so.6");
    return present("XPutImage", [&] {
        return next(display, drawable, gc, image, sourceX, sourceY, x, y, width, height);
    });
}

int XShmPutImage(_XDisplay* display, unsigned long drawable, _XGC* gc, _XImage* image, int sourceX,
                 int sourceY, int x, int y, unsigned width, unsigned height, int sendEvent) {
    static auto next = nextDefinition<int (*)(_XDisplay*, unsigned long, _XGC*, _XImage*, int, int, int,
                                              int, unsigned, unsigned, int)>("XShmPutImage", "libXext.so.6");
    return present("XShmPutImage", [&] {
        return next(display, drawable, gc, image, sourceX, sourceY, x, y, width, height, sendEvent);
    });
}

void glXSwapBuffers(_XDisplay* display, unsigned long drawable) {
    static auto next = nextDefinition<void (*)(_XDisplay*, unsigned long)>("glXSwapBuffers", "libGLX.so.0");
    present("glXSwapBuffers", [&] {
        next(display, drawable);
        return 0;
    });
}

}  // extern "C"
