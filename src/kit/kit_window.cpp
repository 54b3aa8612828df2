// The window: caption, icon, single-instance lock, start-up and shut-down, the event
// pump and presenting the frame buffer.
#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_frame.h"
#include "kit/kit_glyph.h"
#include "kit/kit_internal.h"
#include "kit/kit_sjis.h"

namespace {

using Clock = std::chrono::steady_clock;

// Without vsync a frame takes one 60 Hz slot.
constexpr auto frameSlot = std::chrono::microseconds(16667);
// A driver may claim vsync and still return at once (no display refresh to wait for, a
// minimised window): that many presents in a row, each quicker than this, turn pacing on.
constexpr auto implausiblyQuickPresent = std::chrono::microseconds(3500);
constexpr int quickPresentsBeforePacing = 30;

std::string caption;          // UTF-8
std::string captionShiftJis;  // as the game gave it
int iconResourceId = 0;       // 0: none asked for

SDL_Window* window = nullptr;
// How frames reach the window (kitPlanPresentPaths); `pathOpen` once one is.
KitPresentPath presentPath = KitPresentPath::xPutImage;
bool pathOpen = false;
SDL_Renderer* renderer = nullptr;       // openGl
SDL_Texture* frameTexture = nullptr;
bool waylandBuffers = false;            // surface, on Wayland: the kit's own buffers
SDL_Surface* windowSurface = nullptr;   // surface, elsewhere: SDL's, fetched anew on every frame
// The window's size as SDL last told it, where the frame lies in it, and whether the
// window may have lost what was shown (a window event, a new surface, a hidden spell):
// then margins and frame are painted whole.
int windowWidth = kitScreenWidth, windowHeight = kitScreenHeight;
KitFramePlace framePlace {0, 0};
bool wholeWindowOwed = true;
bool firstFrameShown = false;
bool windowClosed = false;
int instanceLockFd = -1;

bool pacing = true;
int quickPresents = 0;
Clock::time_point lastPresent;
Clock::time_point nextSlot;

const char* programName() { return program_invocation_short_name; }

// The lock file: in the user's private runtime folder when there is one, else in /tmp,
// named after the caption and the user, so copies of other programs or users never clash.
std::string instanceLockPath() {
    std::string folder = "/tmp";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
        folder = runtime;
    std::string name = caption.empty() ? std::string("kotarun") : caption.substr(0, 200);
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
    return folder + "/" + name + ".uid" + std::to_string(geteuid()) + ".lock";
}

enum class LockResult { acquired, heldByAnother, unavailable };

// flock: the system drops the lock when the process ends, however it ends, so a crash
// leaves nothing stale behind. The file itself stays; removing it would race a starter.
LockResult acquireInstanceLock() {
    std::string path = instanceLockPath();
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return LockResult::unavailable;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? LockResult::heldByAnother : LockResult::unavailable;
    }
    instanceLockFd = fd;
    return LockResult::acquired;
}

void releaseInstanceLock() {
    if (instanceLockFd >= 0) close(instanceLockFd);
    instanceLockFd = -1;
}

void applyIcon() {
    const KitEmbeddedIcon* icon = kitFindEmbeddedIcon(iconResourceId);
    if (!window || !icon) return;
    std::vector<std::uint32_t> argb;
    int side = 0;
    if (!kitDecodeIcon(icon->data, icon->size, 32, argb, side)) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        argb.data(), side, side, 32, side * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// True when the renderer draws with OpenGL that the CPU rasterises after all (Mesa's
// llvmpipe, softpipe, swrast), although the machine looked as if a driver would.
bool rendersOnSoftwareOpenGl(SDL_Renderer* candidate) {
    SDL_RendererInfo info {};
    if (SDL_GetRendererInfo(candidate, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int glRenderer = 0x1F01;
    const char* name = getString ? reinterpret_cast<const char*>(getString(glRenderer)) : nullptr;
    if (!name) return false;
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(name, software)) return true;
    return false;
}

bool onVideoDriver(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, name) == 0;
}

bool onX11() { return onVideoDriver("x11"); }

KitDisplayFacts readDisplayFacts() {
    KitDisplayFacts facts;
    facts.x11 = onX11();
    facts.serverRendersDirect = facts.x11 && kitX11ServerRendersDirect(window);
    facts.renderNode = kitHasRenderNode();
    facts.softwareGlAsked = kitSoftwareGlAsked(std::getenv("LIBGL_ALWAYS_SOFTWARE"), std::getenv("GALLIUM_DRIVER"));
    return facts;
}

// SDL's own OpenGL renderer, by name: the index to ask SDL_CreateRenderer for, or -1.
int openGlRendererIndex() {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info {};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, "opengl") == 0) return i;
    }
    return -1;
}

// A renderer on the graphics driver, with vsync where there is one, and a streaming
// texture for the frame. Chosen automatically it must not rasterise on the CPU; asked
// for by name it is SDL's OpenGL renderer, on whatever OpenGL there is.
bool openRenderer(bool askedByName) {
    int index = askedByName ? openGlRendererIndex() : -1;
    if (askedByName && index < 0) return false;
    SDL_Renderer* created = SDL_CreateRenderer(window, index, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!created) return false;
    if (askedByName || !rendersOnSoftwareOpenGl(created)) {
        renderer = created;
        frameTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         kitScreenWidth, kitScreenHeight);
        if (frameTexture) {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);  // the margins around the frame
            return true;
        }
        renderer = nullptr;
    }
    SDL_DestroyRenderer(created);
    return false;
}

// The window's own pixels: on Wayland, which has no framebuffer for SDL to hand out,
// buffers of the kit's; elsewhere SDL's window surface, on X11 its framebuffer rather
// than a texture. (Should the kit's buffers not open on Wayland, SDL's surface there is
// a texture of a renderer.)
bool openSurface() {
    const bool wayland = onVideoDriver("wayland");
    waylandBuffers = wayland && kitWaylandBuffersOpen(window, kitFramePixels());
    if (waylandBuffers) return true;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, wayland ? "1" : "0");
    windowSurface = SDL_GetWindowSurface(window);
    return windowSurface != nullptr;
}

bool openPresentPath(KitPresentPath way, bool askedByName) {
    switch (way) {
        case KitPresentPath::openGl: return openRenderer(askedByName);
        case KitPresentPath::xPutImage: return kitX11ImageOpen(window, kitFramePixels());
        case KitPresentPath::surface: return openSurface();
    }
    return false;
}

// The path KOTARUN_PRESENT_PATH names, else (or when it cannot open here) the automatic
// order: an OpenGL renderer where a driver renders; without one, the frame goes into the
// window's own pixels, on X11 straight to the server, elsewhere by the surface path.
bool openPresentPaths(const KitDisplayFacts& facts) {
    const char* setting = std::getenv("KOTARUN_PRESENT_PATH");
    KitPresentPlan plan = kitPlanPresentPaths(setting, facts);
    if (plan.settingUnknown)
        std::fprintf(stderr, "%s: KOTARUN_PRESENT_PATH=%s names no present path (opengl, xputimage or surface); "
                     "choosing one automatically\n", programName(), setting);
    for (int i = 0; i < plan.count; ++i) {
        bool asked = plan.asked && i == 0;
        if (openPresentPath(plan.tries[i], asked)) {
            presentPath = plan.tries[i];
            pathOpen = true;
            return true;
        }
        if (asked)
            std::fprintf(stderr, "%s: the present path %s (KOTARUN_PRESENT_PATH) cannot open on this display; "
                         "choosing one automatically\n", programName(), kitPresentPathName(plan.tries[i]));
    }
    return false;
}

// Without a session bus libdbus would launch one of its own (dbus-launch) for SDL's
// screensaver and input-method calls: a process start on the way to the first frame,
// and a daemon that outlives the game. An address of no known kind makes it fail at once.
void keepOffAbsentSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
        return;  // the bus libdbus looks for there
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// SDL falls back on drivers that draw nowhere when no display answers; a game nobody can
// see would run on unseen. Only a user who asks for one by name gets it.
bool showsOnADisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    return !invisible || (asked && asked[0] != 0);
}

void closeWindow() {
    kitX11ImageClose();
    kitWaylandBuffersClose();
    kitX11Close();
    pathOpen = false;
    waylandBuffers = false;
    if (frameTexture) SDL_DestroyTexture(frameTexture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) kitX11DestroyWindow(window);
    frameTexture = nullptr;
    renderer = nullptr;
    windowSurface = nullptr;  // belongs to the window
    window = nullptr;
}

int failInit(const char* why) {
    std::fprintf(stderr, "%s: %s: %s\n", programName(), why, SDL_GetError());
    closeWindow();
    if (!kitSoundLeftToOpener()) SDL_Quit();  // up for an opener an earlier kitShutdown left out
    releaseInstanceLock();
    return -1;
}

// Once the first frame is out: the kit's own X connection (until then the pointer is
// asked on every frame) and the audio device, opened in the background (after every SDL
// set-up call, see kit_internal.h). Neither has anything to do for the first frame, and
// both would compete with it for the machine.
void startWhatTheFirstFrameNeedNotWaitFor() {
    if (onX11()) kitX11Open();
    kitPointerMayHaveMoved();
    kitSoundOpen();
}

// Waits for the next 60 Hz slot unless vsync is doing the waiting; it does not for a
// frame that was not presented.
void paceFrame(bool presented) {
    Clock::time_point now = Clock::now();
    if (!pacing && presented) {
        bool quick = now - lastPresent < implausiblyQuickPresent;
        quickPresents = quick ? quickPresents + 1 : 0;
        lastPresent = now;
        if (quickPresents < quickPresentsBeforePacing) return;
        pacing = true;
        nextSlot = now;
    }
    nextSlot += frameSlot;
    if (nextSlot <= now) {
        nextSlot = now;  // a slow frame: start a new schedule rather than race to catch up
        return;
    }
    std::this_thread::sleep_until(nextSlot);
}

// Minimised, iconified, on another desktop or hidden: nothing of it can be seen.
bool windowUnseen() {
    return (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

// Where the frame goes in the window as SDL last saw its size (a window manager may
// resize it whatever the size hints say).
void placeFrame() {
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (width == windowWidth && height == windowHeight) return;
    windowWidth = width;
    windowHeight = height;
    framePlace = kitPlaceFrame(width, height);
    wholeWindowOwed = true;
}

// Into SDL's window surface, fetched anew each frame: SDL replaces it when the window's
// size changes, and the old one is gone.
void showOnWindowSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    if (surface != windowSurface) wholeWindowOwed = true;
    windowSurface = surface;
    bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    if (wholeWindowOwed) {
        KitBand bands[4];
        int count = kitFrameMargins(surface->w, surface->h, bands);
        for (int i = 0; i < count; ++i) {
            SDL_Rect band {bands[i].x, bands[i].y, bands[i].width, bands[i].height};
            SDL_FillRect(surface, &band, SDL_MapRGB(surface->format, 0, 0, 0));
        }
    }
    const KitFramePlace at = kitPlaceFrame(surface->w, surface->h);
    const int width = surface->w - at.x < kitScreenWidth ? surface->w - at.x : kitScreenWidth;
    const int height = surface->h - at.y < kitScreenHeight ? surface->h - at.y : kitScreenHeight;
    if (width > 0 && height > 0)
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, kitFramePixels(),
                          kitScreenWidth * static_cast<int>(sizeof(std::uint32_t)), surface->format->format,
                          static_cast<char*>(surface->pixels) + at.y * surface->pitch +
                              at.x * surface->format->BytesPerPixel,
                          surface->pitch);
    if (locked) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window);
}

void showThroughRenderer() {
    SDL_UpdateTexture(frameTexture, nullptr, kitFramePixels(),
                      kitScreenWidth * static_cast<int>(sizeof(std::uint32_t)));
    SDL_RenderClear(renderer);  // the back buffer holds nothing of the last frame
    const SDL_Rect at {framePlace.x, framePlace.y, kitScreenWidth, kitScreenHeight};
    SDL_RenderCopy(renderer, frameTexture, nullptr, &at);
    SDL_RenderPresent(renderer);
}

}  // namespace

SDL_Window* kitWindow() { return window; }

void kitFrameOrigin(int& x, int& y) {
    x = framePlace.x;
    y = framePlace.y;
}

const char* kitPresentPathInUse() { return pathOpen ? kitPresentPathName(presentPath) : "none"; }

bool kitRendererHasVsync() {
    SDL_RendererInfo info {};
    return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
}

int kitSetWindowTitle(const char* title) {
    captionShiftJis = title ? title : "";
    caption = kitShiftJisToUtf8(captionShiftJis.c_str());
    if (window) {
        SDL_SetWindowTitle(window, caption.c_str());
        kitX11SetWindowName(window, captionShiftJis.c_str());
    }
    return 0;
}

int kitSetWindowIcon(int resourceId) {
    iconResourceId = resourceId;
    applyIcon();
    return 0;
}

int kitChooseWindowMode(int windowed) { return windowed == 1 ? 0 : -1; }

int kitInit() {
    if (window) return 0;
    switch (acquireInstanceLock()) {
        case LockResult::heldByAnother:
            std::fprintf(stderr, "%s: %s is already running\n", programName(),
                         caption.empty() ? "another copy" : caption.c_str());
            return -1;
        case LockResult::unavailable:  // no place for a lock: better to play unguarded
        case LockResult::acquired:
            break;
    }

    // The game keeps running, timing and sounding while its window is in the background.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SDL's X11 driver (SDL 2's, and SDL 3's behind sdl2-compat alike) drops a press that
    // comes within 10 ms of the window taking the focus; the click that gives the window
    // the focus is the game's too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (!caption.empty()) SDL_SetHint(SDL_HINT_APP_NAME, caption.c_str());
    keepOffAbsentSessionBus();
    kitX11PreferTrueColor();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return failInit("cannot open a display");
    if (!showsOnADisplay()) {
        SDL_SetError("no X11 or Wayland display to show the window on");
        return failInit("cannot open a display");
    }
    // Started here rather than before the display: running beside SDL's own start-up, it
    // slowed that down by as much as it saved.
    kitStartFontLookup();

    // Hidden until it has its way of showing frames: an OpenGL renderer would make SDL
    // create the window anew. Centred on the first screen, as far as its top-left corner
    // stays on it.
    SDL_Rect screen {0, 0, kitScreenWidth, kitScreenHeight};
    SDL_GetDisplayBounds(0, &screen);
    window = SDL_CreateWindow(caption.c_str(), kitWindowStart(screen.x, screen.w, kitScreenWidth),
                              kitWindowStart(screen.y, screen.h, kitScreenHeight), kitScreenWidth,
                              kitScreenHeight, SDL_WINDOW_HIDDEN);
    if (!window) return failInit("cannot open a window");
    applyIcon();
    if (!openPresentPaths(readDisplayFacts())) return failInit("cannot draw into the window");
    kitX11WatchWindow(window);
    kitX11SetWindowName(window, captionShiftJis.c_str());  // after SDL's last word on it
    windowWidth = windowHeight = -1;
    placeFrame();
    SDL_ShowWindow(window);
    kitPointerMayHaveMoved();

    pacing = !kitRendererHasVsync();
    quickPresents = 0;
    lastPresent = nextSlot = Clock::now();
    windowClosed = false;
    firstFrameShown = false;

    kitSeedRandom(static_cast<std::uint32_t>(kitGetMilliseconds()));
    return 0;
}

int kitShutdown() {
    closeWindow();  // first: the window goes at once, whatever the audio opener is doing
    kitReleaseFonts();
    kitSoundClose();
    // An opener the close left behind in a hung driver probe would race SDL_Quit: SDL
    // then stays up, and the process ends by _exit (kit_sound.cpp), even if the opener
    // ends meanwhile. The close's own answer, not a second look that might differ.
    if (!kitSoundLeftToOpener()) SDL_Quit();
    releaseInstanceLock();
    windowClosed = false;
    return 0;
}

int kitSelectDrawTarget(int target) { return target == kitBackBuffer ? 0 : -1; }

int kitSetRunWhileInactive(int) { return 0; }

int kitProcessMessages() {
    if (!window) return -1;
    // Any event of the window (motion, buttons, crossing, moving) may move the pointer
    // relative to it; so may what the kit's own X connection heard. The audio device's
    // events say nothing of it (SDL 3 sends them once the device has opened, long after
    // the first frame).
    bool pointerEvents = kitX11PointerMayHaveMoved();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type != SDL_AUDIODEVICEADDED && event.type != SDL_AUDIODEVICEREMOVED) pointerEvents = true;
        kitNotePointerEvent(event);
        if (event.type == SDL_QUIT) windowClosed = true;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
            windowClosed = true;
        if (event.type == SDL_WINDOWEVENT) wholeWindowOwed = true;  // exposed, shown, restored, resized...
    }
    if (kitX11WindowGone()) windowClosed = true;  // destroyed by another client: ends as a close does
    placeFrame();
    if (pointerEvents) kitPointerMayHaveMoved();
    kitPointerNextReading();
    return windowClosed ? -1 : 0;
}

void kitShowFrame() {
    if (!pathOpen) return;
    switch (presentPath) {
        case KitPresentPath::xPutImage: kitX11ImageShow(windowWidth, windowHeight, wholeWindowOwed); break;
        case KitPresentPath::surface:
            if (waylandBuffers)
                kitWaylandBuffersShow(windowWidth, windowHeight, wholeWindowOwed);
            else
                showOnWindowSurface();
            break;
        case KitPresentPath::openGl: showThroughRenderer(); break;
    }
    wholeWindowOwed = false;
}

int kitPresent() {
    if (!pathOpen) return 0;
    // A window nobody can see is sent nothing (drawing it would cost as much as a seen
    // one, more on the CPU's OpenGL); once it shows again it is painted whole.
    bool unseen = windowUnseen();
    if (unseen) wholeWindowOwed = true;
    else kitShowFrame();
    if (!firstFrameShown) startWhatTheFirstFrameNeedNotWaitFor();
    firstFrameShown = true;
    kitInkMeasuredGlyphs(kitGlyphInkFrameMicroseconds);  // in what the frame left spare
    paceFrame(!unseen);
    return 0;
}
