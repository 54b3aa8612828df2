// Mouse, millisecond clock and random integers.
#include <SDL.h>

#include <chrono>
#include <random>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

std::mt19937 randomSource;

}  // namespace

int kitGetMousePosition(int* x, int* y) {
    SDL_Window* window = kitWindow();
    if (!window) return -1;
    // The desktop-wide cursor, so positions outside the window come through unclamped.
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(window, &windowX, &windowY);
    if (x) *x = globalX - windowX;
    if (y) *y = globalY - windowY;
    return 0;
}

int kitGetMouseButtons() {
    if (!kitWindow()) return 0;
    // Asked of the desktop, not the window's events: a release outside the window counts.
    Uint32 held = SDL_GetGlobalMouseState(nullptr, nullptr);
    int buttons = 0;
    if (held & SDL_BUTTON_LMASK) buttons |= 1;
    if (held & SDL_BUTTON_RMASK) buttons |= 2;
    if (held & SDL_BUTTON_MMASK) buttons |= 4;
    return buttons;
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
