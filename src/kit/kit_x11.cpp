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
//
// And our window's end: another client may destroy it (a desktop tool, a window manager
// that crashes). The requests SDL and the kit still make about it then fail, and Xlib's
// error handler, one for the whole process, would end the program with a report. The
// handler here takes an error saying that our window no longer exists as that news; its
// DestroyNotify, heard on the kit's own connection, says the same where no request failed.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdlib>
#include <type_traits>

#include "kit/kit_internal.h"

static_assert(std::is_same_v<KitXDisplay, Display> && std::is_same_v<KitXWindow, ::Window>);

namespace {

Display* display = nullptr;
bool rawEvents = false;  // the server reports raw device events to us

// The window watched for its end; and the handler that was in place before ours (SDL's,
// which passes on to Xlib's), for every other error.
::Window watched = 0;
bool watchedGone = false;
XErrorHandler previousHandler = nullptr;

int onXError(Display* server, XErrorEvent* error) {
    bool aboutWatched = watched != 0 && error->resourceid == watched;
    if (aboutWatched && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        watchedGone = true;
        return 0;
    }
    return previousHandler ? previousHandler(server, error) : 0;
}

// StructureNotify on our window, from this connection too: its DestroyNotify.
void watchForDestruction() {
    if (display && watched) XSelectInput(display, watched, StructureNotifyMask);
}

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
    watchForDestruction();
    XFlush(display);
    return true;
}

void kitX11Close() {
    if (display) XCloseDisplay(display);
    display = nullptr;
    rawEvents = false;
}

bool kitX11WindowOf(SDL_Window* window, KitXDisplay*& server, KitXWindow& id) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    server = info.info.x11.display;
    id = info.info.x11.window;
    return true;
}

void kitX11PreferTrueColor() {
    // SDL 2 reads the environment; SDL 3 (behind sdl2-compat) the hint, and the
    // environment as it was when it started.
    setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0);
    SDL_SetHint("SDL_VIDEO_X11_NODIRECTCOLOR", std::getenv("SDL_VIDEO_X11_NODIRECTCOLOR"));
}

void kitX11WatchWindow(SDL_Window* window) {
    watched = 0;
    watchedGone = false;
    Display* server = nullptr;
    if (!kitX11WindowOf(window, server, watched)) return;
    // SDL may have put its own handler in place since the last window (it restores the
    // one before it when it quits): ours goes on top of whatever is there now.
    XErrorHandler was = XSetErrorHandler(onXError);
    if (was != onXError) previousHandler = was;
    watchForDestruction();
}

bool kitX11WindowGone() { return watchedGone; }

void kitX11DestroyWindow(SDL_Window* window) {
    Display* server = nullptr;
    ::Window id = 0;
    bool gone = watchedGone && kitX11WindowOf(window, server, id) && id == watched;
    if (gone) {
        // SDL hides a window before destroying it, and SDL 3 then waits for its
        // UnmapNotify; the server sent that one (if at all) before the destruction, and
        // SDL may have taken it for an iconification. One more, as the server would send.
        XEvent unmapped {};
        unmapped.xunmap.type = UnmapNotify;
        unmapped.xunmap.display = server;
        unmapped.xunmap.event = id;
        unmapped.xunmap.window = id;
        XPutBackEvent(server, &unmapped);
    }
    SDL_DestroyWindow(window);
    if (gone) XSync(server, False);
    else watched = 0;  // destroyed by SDL itself: errors about it are news again
}

bool kitX11ServerRendersDirect(SDL_Window* window) {
    Display* server = nullptr;
    ::Window id = 0;
    if (!kitX11WindowOf(window, server, id)) return false;
    return hasExtension(server, "DRI3") || hasExtension(server, "DRI2");
}

bool kitX11PointerMayHaveMoved() {
    if (!display) return true;
    bool heard = false;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);  // a raw event's data goes with the next one: never asked for
        if (event.type == DestroyNotify && event.xdestroywindow.window == watched && watched != 0)
            watchedGone = true;
        heard = true;
    }
    // Without raw events a real mouse moving outside our window would go unheard.
    return heard || !rawEvents;
}
