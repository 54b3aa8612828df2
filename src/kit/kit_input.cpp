// Mouse, millisecond clock and random integers.
//
// The pointer is asked of the window system only after something may have moved it
// (kitPointerMayHaveMoved); position and buttons are served from that one reading.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <chrono>
#include <random>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

std::mt19937 randomSource;

struct Pointer {
    int x, y;     // relative to the window's drawing area, unclamped
    int buttons;  // bit 0 left, bit 1 right, bit 2 middle
};

// The pointer as the desktop sees it now, not as the window's events last told it: so
// it is known outside the window too, and a release outside the window is seen. On X11
// the server is asked directly, since SDL's desktop-wide state is refreshed only by
// raw input events, which synthetic input (and some servers) never send.
Pointer queryPointer(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        ::Window root, child;
        int rootX, rootY, windowX, windowY;
        unsigned int mask;
        if (XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY,
                          &windowX, &windowY, &mask)) {
            int buttons = (mask & Button1Mask ? 1 : 0) | (mask & Button3Mask ? 2 : 0) |
                          (mask & Button2Mask ? 4 : 0);
            int originX = 0, originY = 0;
            kitFrameOrigin(originX, originY);
            return {windowX - originX, windowY - originY, buttons};
        }
    }
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    Uint32 held = SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(window, &windowX, &windowY);
    int buttons = (held & SDL_BUTTON_LMASK ? 1 : 0) | (held & SDL_BUTTON_RMASK ? 2 : 0) |
                  (held & SDL_BUTTON_MMASK ? 4 : 0);
    int originX = 0, originY = 0;
    kitFrameOrigin(originX, originY);
    return {globalX - windowX - originX, globalY - windowY - originY, buttons};
}

Pointer reading {};
bool readingStale = true;

// The latest reading, or null without a window.
const Pointer* currentPointer() {
    SDL_Window* window = kitWindow();
    if (!window) return nullptr;
    if (readingStale) reading = queryPointer(window);
    readingStale = false;
    return &reading;
}

}  // namespace

void kitNotePointerEvent(const SDL_Event&) {}

void kitPointerMayHaveMoved() { readingStale = true; }

int kitGetMousePosition(int* x, int* y) {
    const Pointer* pointer = currentPointer();
    if (!pointer) return -1;
    if (x) *x = pointer->x;
    if (y) *y = pointer->y;
    return 0;
}

int kitGetMouseButtons() {
    const Pointer* pointer = currentPointer();
    return pointer ? pointer->buttons : 0;
}

int kitReduceMilliseconds(std::uint64_t milliseconds) {
    return static_cast<int>(milliseconds & 0x7FFFFFFFu);
}

int kitGetMilliseconds() {
    auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count();
    return kitReduceMilliseconds(static_cast<std::uint64_t>(milliseconds));
}

void kitSeedRandom(std::uint32_t seed) { randomSource.seed(seed); }

int kitRandom(int n) {
    if (n <= 0) return 0;
    return std::uniform_int_distribution<int>(0, n)(randomSource);
}
