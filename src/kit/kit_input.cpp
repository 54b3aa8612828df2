// Mouse, millisecond clock and random integers.
//
// A frame takes one reading of the mouse: its first kitGetMousePosition or
// kitGetMouseButtons after kitProcessMessages. The pointer's position is asked of the
// window system only after something may have moved it (kitPointerMayHaveMoved). The
// buttons come from our window's own button events: X gives a press to the window under
// the pointer, which then keeps the pointer until the release (its implicit grab), so a
// press on another program's window over ours is never ours, and the release of one of
// ours is ours wherever the pointer has gone.
//
// On X11 those are the X events themselves (SDL passes them on as SDL_SYSWMEVENT), not
// SDL's button events: SDL drops a press that comes within 10 ms of the focus, and every
// press after a release it missed (it believes the button still down).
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

int buttonBits(bool left, bool right, bool middle) { return (left ? 1 : 0) | (right ? 2 : 0) | (middle ? 4 : 0); }

// The pointer as the desktop sees it now, not as the window's events last told it, so
// that it is known outside the window too; with the buttons held down anywhere. On X11
// the server is asked directly, since SDL's desktop-wide state is refreshed only by raw
// input events, which synthetic input (and some servers) never send.
Pointer queryPointer(SDL_Window* window) {
    int originX = 0, originY = 0;
    kitFrameOrigin(originX, originY);
    Display* display = nullptr;
    ::Window ours = 0;
    if (kitX11WindowOf(window, display, ours)) {
        ::Window root, child;
        int rootX, rootY, windowX, windowY;
        unsigned int mask = 0;
        bool onOurScreen = XQueryPointer(display, ours, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
        int held = buttonBits(mask & Button1Mask, mask & Button3Mask, mask & Button2Mask);
        // On another screen of the display the pointer is over nothing of ours, and its
        // coordinates there say nothing about our window.
        if (!onOurScreen) return {kitMouseOnAnotherScreen, kitMouseOnAnotherScreen, held};
        return {windowX - originX, windowY - originY, held};
    }
    int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
    Uint32 held = SDL_GetGlobalMouseState(&globalX, &globalY);
    SDL_GetWindowPosition(window, &windowX, &windowY);
    return {globalX - windowX - originX, globalY - windowY - originY,
            buttonBits(held & SDL_BUTTON_LMASK, held & SDL_BUTTON_RMASK, held & SDL_BUTTON_MMASK)};
}

Pointer reading {};
bool pointerStale = true;   // the pointer may have moved since it was last asked for
bool readingTaken = false;  // this frame's reading is in `reading`
KitButtons buttons;

// This frame's reading, or null without a window.
const Pointer* currentReading() {
    SDL_Window* window = kitWindow();
    if (!window) return nullptr;
    if (readingTaken) return &reading;
    if (pointerStale) {
        Pointer asked = queryPointer(window);
        reading.x = asked.x;
        reading.y = asked.y;
        // A release our window never heard of is seen here: its grab was broken (SDL gives
        // it up when the window loses the focus) and the release went elsewhere.
        kitButtonsSeenDown(buttons, asked.buttons);
        pointerStale = false;
    }
    reading.buttons = kitReadButtons(buttons);
    readingTaken = true;
    return &reading;
}

// Our window's X id, or 0 when it is not on X11.
::Window ourX11Window() {
    Display* display = nullptr;
    ::Window ours = 0;
    return kitX11WindowOf(kitWindow(), display, ours) ? ours : 0;
}

struct ButtonChange {
    int bit;  // 0: none of ours
    bool down;
};

ButtonChange buttonChange(const SDL_Event& event) {
    if (event.type == SDL_SYSWMEVENT && event.syswm.msg && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = event.syswm.msg->msg.x11.event;
        if ((x.type != ButtonPress && x.type != ButtonRelease) || x.xbutton.window != ourX11Window()) return {0, false};
        unsigned int button = x.xbutton.button;
        return {buttonBits(button == Button1, button == Button3, button == Button2), x.type == ButtonPress};
    }
    if (event.type != SDL_MOUSEBUTTONDOWN && event.type != SDL_MOUSEBUTTONUP) return {0, false};
    SDL_Window* window = kitWindow();
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    if (!window || ourX11Window() != 0 || (down && event.button.windowID != SDL_GetWindowID(window)))
        return {0, false};
    Uint8 button = event.button.button;
    return {buttonBits(button == SDL_BUTTON_LEFT, button == SDL_BUTTON_RIGHT, button == SDL_BUTTON_MIDDLE), down};
}

}  // namespace

void kitNotePointerEvent(const SDL_Event& event) {
    ButtonChange change = buttonChange(event);
    if (change.bit == 0) return;
    kitButtonWent(buttons, change.bit, change.down);
    pointerStale = true;  // the buttons held anywhere are asked with the position
}

void kitPointerMayHaveMoved() { pointerStale = true; }

void kitPointerNextReading() { readingTaken = false; }

int kitGetMousePosition(int* x, int* y) {
    const Pointer* pointer = currentReading();
    if (!pointer) return -1;
    if (x) *x = pointer->x;
    if (y) *y = pointer->y;
    return 0;
}

int kitGetMouseButtons() {
    const Pointer* pointer = currentReading();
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
