// What the X server offers (for the choice of the present path), asked on SDL's
// connection; and the kit's own connection beside SDL's, which hears of every pointer
// movement, so that the pointer is asked of the server only when it may have changed.
// Asking on every frame would cost a round trip, and with it heap allocations inside
// Xlib, on frames where nothing moved.
//
// Heard here, on the root windows: raw motion and buttons of every device, wherever the
// pointer is, on any screen (XInput 2: the server gives them to a selection on one root),
// and motion over the desktop itself, on every screen of the display, which is what a
// warped pointer (such as a test tool moves) gives outside our window. What happens
// over our own window reaches SDL's connection, and kitProcessMessages notes it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "kit/kit_internal.h"

namespace {

Display* display = nullptr;
bool rawEvents = false;  // the server reports raw device events to us

bool hasExtension(Display* server, const char* name) {
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(server, name, &opcode, &event, &error);
}

// The server's XInput 2, at least 2.2: from 2.1 on it sends raw events also while another
// client grabs the pointer (as any program's window does from a press on it to the
// release); to a 2.0 client it sends none then, and a release or a move would go unheard.
bool hasXInput22() {
    if (!hasExtension(display, "XInputExtension")) return false;
    int major = 2, minor = 2;
    return XIQueryVersion(display, &major, &minor) == Success && major >= 2;
}

// Raw events (on the default root only: the server gives them to such a selection from
// every screen) and motion over the desktop, both as XInput 2 events: a window where
// another client selects XInput 2 motion (SDL 3 does on the root) has its motion given as
// XInput 2 events alone, and a core selection there hears nothing.
bool selectXInputEvents(::Window root, bool raw) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_Motion);
    if (raw) {
        XISetMask(bits, XI_RawMotion);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
    }
    XIEventMask mask {XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    return XISelectEvents(display, root, &mask, 1) == Success;
}

}  // namespace

bool kitX11Open() {
    if (display) return true;
    display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool xInput = hasXInput22();
    for (int screen = 0; screen < ScreenCount(display); ++screen) {
        ::Window root = RootWindow(display, screen);
        XSelectInput(display, root, PointerMotionMask);
        bool raw = root == DefaultRootWindow(display);
        bool selected = xInput && selectXInputEvents(root, raw);
        if (raw) rawEvents = selected;
    }
    XFlush(display);
    return true;
}

void kitX11Close() {
    if (display) XCloseDisplay(display);
    display = nullptr;
    rawEvents = false;
}

bool kitX11ServerRendersDirect(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    return hasExtension(info.info.x11.display, "DRI3") || hasExtension(info.info.x11.display, "DRI2");
}

bool kitX11PointerMayHaveMoved() {
    if (!display) return true;
    bool heard = false;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);  // a raw event's data goes with the next one: never asked for
        heard = true;
    }
    // Without raw events a real mouse moving outside our window would go unheard.
    return heard || !rawEvents;
}
