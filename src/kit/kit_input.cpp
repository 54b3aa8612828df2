// Mouse, millisecond clock and random integers.
//
// A frame takes one reading of the mouse: its first kitGetMousePosition or
// kitGetMouseButtons after kitProcessMessages. The pointer's position is asked of the
// window system only after something may have moved it (kitPointerMayHaveMoved).
//
// The buttons come from SDL's own button events for our window, which every SDL (SDL 2,
// SDL 3 behind sdl2-compat) delivers on every window system: the window system gives a
// press to the window under the pointer, which then keeps the pointer until the release
// (its implicit grab), so a press on another program's window over ours is never ours,
// and the release of one of ours is ours wherever the pointer has gone. Each event says
// where it happened: a reading that reports a change reports that place, so a click acts
// where it was made even when the pointer has moved on before the next frame.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>

#include <chrono>
#include <cstring>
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

const KitPoint nowhere {kitMouseNowhere, kitMouseNowhere};

// Whether the X server behind `display` is XWayland: it keeps no position of its own for a
// pointer over a Wayland surface, and answers with the last one it saw over its windows.
// Newer ones say so with an extension; all of them name their input devices after the
// Wayland seat they stand for ("xwayland-pointer:13").
bool isXWayland(Display* display) {
    static Display* asked = nullptr;
    static bool answer = false;
    if (display == asked) return answer;
    asked = display;
    int opcode = 0, event = 0, error = 0;
    answer = XQueryExtension(display, "XWAYLAND", &opcode, &event, &error);
    int count = 0;
    XDeviceInfo* devices = answer ? nullptr : XListInputDevices(display, &count);
    for (int i = 0; i < count && !answer; ++i)
        answer = devices[i].name && std::strncmp(devices[i].name, "xwayland-", 9) == 0;
    if (devices) XFreeDeviceList(devices);
    return answer;
}

struct Asked {
    KitPoint at;        // in drawing-area pixels
    int held;           // the buttons down, wherever they were pressed
    bool keptOutside;   // the window system knows the pointer's place outside our window too
};

// The pointer as the window system sees it now, not as the window's events last told it,
// so that it is known outside the window too where the system knows it there; with the
// buttons held down anywhere. On X11 the server is asked directly, since SDL's
// desktop-wide state is refreshed only by raw input events, which synthetic input (and
// some servers) never send. Elsewhere (Wayland) a client learns of the pointer only while
// it is over one of its surfaces, or held there by a button: SDL's last word serves.
Asked askPointer(SDL_Window* window) {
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
        if (!onOurScreen) return {nowhere, held, true};
        return {{windowX - originX, windowY - originY}, held, !isXWayland(display)};
    }
    int windowX = 0, windowY = 0;
    Uint32 held = SDL_GetMouseState(&windowX, &windowY);
    return {{windowX - originX, windowY - originY},
            buttonBits(held & SDL_BUTTON_LMASK, held & SDL_BUTTON_RMASK, held & SDL_BUTTON_MMASK), false};
}

// SDL (2, and 3 behind sdl2-compat) believes a button that it never heard come up still
// down, and drops each press of it until it hears a release: the next click on our window
// would be lost. On X11 a release sent to our window, as the server would have sent it,
// tells SDL. (Elsewhere SDL hears every release of a press it heard.)
void tellSdlReleased(SDL_Window* window, int bits) {
    Display* display = nullptr;
    ::Window ours = 0;
    if (bits == 0 || !kitX11WindowOf(window, display, ours)) return;
    for (int bit : {1, 2, 4}) {
        if (!(bits & bit)) continue;
        XEvent release {};
        release.xbutton.type = ButtonRelease;
        release.xbutton.display = display;
        release.xbutton.window = ours;
        release.xbutton.root = DefaultRootWindow(display);
        release.xbutton.time = CurrentTime;
        release.xbutton.button = bit == 1 ? Button1 : bit == 2 ? Button3 : Button2;
        release.xbutton.state = bit == 1 ? Button1Mask : bit == 2 ? Button3Mask : Button2Mask;
        release.xbutton.same_screen = True;
        XSendEvent(display, ours, False, NoEventMask, &release);
    }
    XFlush(display);
}

KitPoint present {};        // where the pointer was when last asked for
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
        Asked asked = askPointer(window);
        // A release our window never heard of is seen here: its grab was broken (SDL gives
        // it up when the window loses the focus) and the release went elsewhere.
        int heldBefore = buttons.held;
        kitNoteUnheardReleases(buttons, asked.held, asked.at);
        tellSdlReleased(window, heldBefore & ~buttons.held);
        // Where the window system keeps no place for a pointer that has left our window,
        // the last place it had there would leave something under it hovered.
        bool overUs = SDL_GetMouseFocus() == window;
        present = asked.keptOutside || overUs || buttons.held != 0 ? asked.at : nowhere;
        pointerStale = false;
    }
    KitPoint at = present;
    reading.buttons = kitReadButtons(buttons, at);
    reading.x = at.x;
    reading.y = at.y;
    readingTaken = true;
    return &reading;
}

int buttonBit(Uint8 button) {
    return buttonBits(button == SDL_BUTTON_LEFT, button == SDL_BUTTON_RIGHT, button == SDL_BUTTON_MIDDLE);
}

// SDL 3 on X11 (behind sdl2-compat) may lose track of the pointer once a press of ours
// has been released outside the window after the window lost the focus: it misses the
// pointer's way back in, and passes on the next press on our window with no window and
// its stale place. Such a press is ours when the server finds the pointer over our window
// (not over another window in front of it); its place is then asked of the server too.
bool pressWasOnOurX11Window(SDL_Window* window, const SDL_Event& event, KitPoint& at) {
    Display* display = nullptr;
    ::Window ours = 0;
    if (event.button.windowID != 0 || !kitX11WindowOf(window, display, ours)) return false;
    ::Window root, under = DefaultRootWindow(display);
    int rootX, rootY, x, y;
    unsigned int mask = 0;
    // Down from the root, through the windows under the pointer (a window manager's frame
    // around ours among them), until one is ours or none is left.
    while (under != None && under != ours) {
        ::Window current = under;
        if (!XQueryPointer(display, current, &root, &under, &rootX, &rootY, &x, &y, &mask)) return false;
    }
    if (under == None) return false;
    ::Window child;
    XQueryPointer(display, under, &root, &child, &rootX, &rootY, &x, &y, &mask);  // relative to ours
    int originX = 0, originY = 0;
    kitFrameOrigin(originX, originY);
    at = {x - originX, y - originY};
    return true;
}

}  // namespace

void kitNotePointerEvent(const SDL_Event& event) {
    if (event.type != SDL_MOUSEBUTTONDOWN && event.type != SDL_MOUSEBUTTONUP) return;
    SDL_Window* window = kitWindow();
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    int bit = buttonBit(event.button.button);
    if (!window || bit == 0) return;
    int originX = 0, originY = 0;
    kitFrameOrigin(originX, originY);
    KitPoint at {event.button.x - originX, event.button.y - originY};
    // A press counts on our window only; a release ends a press of ours wherever it is.
    if (down && event.button.windowID != SDL_GetWindowID(window) && !pressWasOnOurX11Window(window, event, at))
        return;
    kitButtonWent(buttons, bit, down, at);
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
