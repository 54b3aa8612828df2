// Inside the real kit: what its files share with each other and with the kit's own
// tests and benchmarks. Game code never includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

// ---- window (kit_window.cpp) ----------------------------------------------------

// The open window, or null before kitInit and after kitShutdown.
SDL_Window* kitWindow();
// Uploads the frame buffer and shows it, without pacing: the cost kitPresent pays per frame.
void kitShowFrame();
// The name of the present path frames reach the window by (kitPresentPathName), or
// "none" while no window is open; and whether it waits for vsync.
const char* kitPresentPathInUse();
bool kitRendererHasVsync();
// Where the frame's top-left pixel lies in the window's pixels. The pointer is read
// through the same placement, so that a click lands on what is shown under it.
void kitFrameOrigin(int& x, int& y);

// ---- present path (kit_present_path.cpp) ------------------------------------------

// The ways a frame can reach the window, each named as the setting KOTARUN_PRESENT_PATH
// names it (kitPresentPathName).
enum class KitPresentPath {
    openGl,     // "opengl": SDL's OpenGL renderer, with vsync
    xPutImage,  // "xputimage": PutImage on SDL's X connection (kit_x11_image.cpp)
    surface,    // "surface": the frame copied into the window's own pixels: on Wayland
                // shared-memory buffers of the kit's (kit_wayland_buffers.cpp), elsewhere
                // SDL's window surface
};
const char* kitPresentPathName(KitPresentPath path);
struct KitDisplayFacts {
    bool x11 = false;                  // SDL shows its windows on an X server
    bool serverRendersDirect = false;  // that server offers DRI2 or DRI3
    bool renderNode = false;           // a graphics render node (/dev/dri/renderD*) this user may open
    bool softwareGlAsked = false;      // the environment asks Mesa for its CPU rasteriser
};
// The automatic choice, made before any OpenGL is loaded: the renderer only where a
// driver renders; else the window's own pixels, by PutImage on X11, else the surface path.
KitPresentPath kitChoosePresentPath(const KitDisplayFacts& facts);
// From LIBGL_ALWAYS_SOFTWARE and GALLIUM_DRIVER (either may be null).
bool kitSoftwareGlAsked(const char* libGlAlwaysSoftware, const char* galliumDriver);
bool kitHasRenderNode();

// The paths to try, in order.
struct KitPresentPlan {
    KitPresentPath tries[3] {};
    int count = 0;
    bool asked = false;           // tries[0] is the path the setting named
    bool settingUnknown = false;  // the setting names none: the automatic order alone
};
// `setting` is KOTARUN_PRESENT_PATH (null or empty: unset). The path it names first, then
// the automatic order without it: the renderer where kitChoosePresentPath picks it, then
// PutImage (on X11 only), then the surface path, which opens on every display.
KitPresentPlan kitPlanPresentPaths(const char* setting, const KitDisplayFacts& facts);

// ---- where the frame lies (kit_frame_place.cpp) ------------------------------------
//
// One rule on every present path: the frame is shown 1:1, centred in a larger window
// (never at a negative offset, so in a smaller one it sits at the top-left), and the
// rest of the window is black.

struct KitFramePlace {
    int x, y;  // the frame's top-left pixel in the window's pixels
};
KitFramePlace kitPlaceFrame(int windowWidth, int windowHeight);
struct KitBand {
    int x, y, width, height;
};
// The window's pixels outside the frame, as at most four bands, none empty: rows above
// and below it across the whole window, and columns beside it along its rows. Their number.
int kitFrameMargins(int windowWidth, int windowHeight, KitBand bands[4]);
// Where a window `length` pixels long starts on a screen from `screenStart` that is
// `screenLength` long: centred, but never before the screen's start, so that its
// top-left corner (caption, menu) stays on a smaller screen.
int kitWindowStart(int screenStart, int screenLength, int length);

// ---- X11 (kit_x11.cpp, kit_x11_image.cpp) -------------------------------------------

// Xlib's Display and Window, named here without Xlib, whose macros would reach every
// file that includes this one. (Display is Xlib's typedef of struct _XDisplay; a
// Window is an XID, an unsigned long to clients.)
struct _XDisplay;
using KitXDisplay = _XDisplay;
using KitXWindow = unsigned long;

// Our window on X11: SDL's connection to the server and the window's id. False (the two
// left as they were) when there is no window or it is not on X11.
bool kitX11WindowOf(SDL_Window* window, KitXDisplay*& display, KitXWindow& id);
// Before SDL's video starts: SDL is asked for a true-colour visual rather than the
// direct-colour one it prefers, whose colour map it fills wrong where the channels differ
// in width (5-6-5 at depth 16). A setting the user made stands.
void kitX11PreferTrueColor();
// Once the window has its way of showing frames (an OpenGL renderer may have made it
// anew): the window that kitX11WindowGone watches. From here on, an X error saying that
// this window no longer exists is taken as that news and not reported; every other error
// goes to the handler that was there before.
void kitX11WatchWindow(SDL_Window* window);
// Whether the watched window was destroyed from outside (another client, a window manager
// gone wrong): then the game ends as when it is closed.
bool kitX11WindowGone();
// SDL_DestroyWindow (on any video driver), safe for a window already gone: SDL may wait
// for the window's unmapping, which it may never hear of then, and its last requests
// about it fail after SDL_Quit has put its predecessor's error handler back; those errors
// are received here, while they are recognised.
void kitX11DestroyWindow(SDL_Window* window);
// Once the first frame is shown, on X11: the kit's own connection, listening for pointer
// movement and buttons on the root windows, and for the watched window's destruction.
// False when it cannot connect.
bool kitX11Open();
void kitX11Close();
// Whether the X server that shows `window` offers direct rendering (DRI2 or DRI3); false
// off X11.
bool kitX11ServerRendersDirect(SDL_Window* window);
// Once per kitProcessMessages: drains the connection (noting the watched window's
// destruction). True when the pointer may have moved since the last call (always, when
// not open or the server lacks raw events).
bool kitX11PointerMayHaveMoved();

// Frames into `window` by PutImage on SDL's connection, the image borrowing `pixels`
// (the frame buffer) where the window's visual takes its words as they are, else
// converting the rows sent (other 32-bit true-colour visuals, such as depth 30's 10-bit
// channels). False, with nothing held, when the window is not on X11 or its visual is
// of another kind.
bool kitX11ImageOpen(SDL_Window* window, std::uint32_t* pixels);
// Sends the rows that changed since the last call into an off-screen copy of the frame,
// and copies them from there to their place in a window of that size (kitPlaceFrame) in
// one request, which no other client can see half done; flushes, and awaits no reply.
// When `whole` (the window may have lost its contents or changed its size) the whole
// frame is copied, and the black margins around it painted. The first show after
// kitX11ImageOpen must be whole.
void kitX11ImageShow(int windowWidth, int windowHeight, bool whole);
// Before the window goes.
void kitX11ImageClose();
// Sets WM_NAME, which SDL types STRING but fills with UTF-8, to the caption in a form
// that programs reading only WM_NAME understand: COMPOUND_TEXT made from the Shift-JIS
// caption, or UTF8_STRING when it holds a character that text cannot carry.
void kitX11SetWindowName(SDL_Window* window, const char* shiftJisCaption);
// The Shift-JIS text as COMPOUND_TEXT (ASCII, JIS X 0208 and JIS X 0201 katakana);
// false when it holds a character that has no place there (such as code page 932's
// own additions).
bool kitShiftJisToCompoundText(const char* text, std::string& out);

// ---- Wayland (kit_wayland_buffers.cpp) ----------------------------------------------

// Frames into `window` through shared-memory buffers of the kit's own attached to SDL's
// wl_surface, read from `pixels` (the frame buffer). False, with nothing held, when the
// window is not a Wayland one or the compositor offers no wl_shm.
bool kitWaylandBuffersOpen(SDL_Window* window, const std::uint32_t* pixels);
// Commits the rows that changed since the last commit, damaging only those (all of
// them, and the black margins around them, when `whole`), in buffers of the window's
// size with the frame placed as kitPlaceFrame says. Nothing is sent while the compositor
// still holds every buffer: the next call sends what is owed then. Never waits.
void kitWaylandBuffersShow(int windowWidth, int windowHeight, bool whole);
// Before the window goes.
void kitWaylandBuffersClose();

// ---- icon (kit_icon.cpp, and the icon file embedded by the build) ---------------

struct KitEmbeddedIcon {
    int resourceId;
    const unsigned char* data;   // the whole .ico file
    std::size_t size;
};
// The icon group with `resourceId` built into the program, or null.
const KitEmbeddedIcon* kitFindEmbeddedIcon(int resourceId);
// Decodes the image of an .ico file that is `wantedSize` pixels square (or, when there is
// none, the largest one) into rows of 0xAARRGGBB. False when the file cannot be read.
bool kitDecodeIcon(const unsigned char* data, std::size_t size, int wantedSize,
                   std::vector<std::uint32_t>& argb, int& side);

// ---- sound (kit_sound.cpp) ------------------------------------------------------
//
// The audio device opens on a thread of the kit's own, which loads SDL2_mixer with
// dlopen, opens the device and converts the sounds loaded until then. All these
// functions are called on the game's thread.

enum class KitSoundDevice {
    closed,    // not opened yet (before kitSoundOpen, after kitSoundClose): sounds load and
               // wait for the device; plays are silent
    opening,   // sounds load at once and are converted once the device is open; plays are silent
    ready,     // the device is open and every sound loaded so far plays
    absent,    // no device opened (none there, or no SDL2_mixer): sounds load, plays are silent
};

// A sound file larger than this is refused unread: far above any sound the game has
// (its longest, judgeend.wav, is 112 KiB), and it bounds what a sound holds in memory.
inline constexpr std::size_t kitLargestSoundFileBytes = std::size_t {8} << 20;

// Starts opening the audio device in the background and returns at once; does nothing
// unless closed. Call it after SDL's video subsystem is up and after the last SDL_SetHint,
// and kitSoundClose before SDL_QuitSubSystem or SDL_Quit: in between nothing else may
// call SDL_InitSubSystem, SDL_QuitSubSystem or SDL_SetHint, which SDL does not guard
// against the opener's own calls. An opener that kitSoundClose left behind still
// probing is taken up again rather than a second one started.
void kitSoundOpen();
// Stops every sound, frees them all and closes the device. An opening under way is
// waited for a fifth of a second at most (or, once it converts sounds, to the end of the
// one at hand): a driver probe that hangs (a sound server that never answers) is left
// behind, running on until it ends by itself, with what it opens left open.
void kitSoundClose();
// Whether the last kitSoundClose left an opener out, decided there once and kept until
// the next kitSoundOpen, whether or not the opener has ended since. While it holds, the
// rule above holds: no SDL_Quit, no SDL_QuitSubSystem; and the program, when it ends,
// ends at once with its exit status (_exit): nothing the opener may still touch is
// destroyed under it. (So it does, too, when it ends while an opener still runs.)
bool kitSoundLeftToOpener();
// Whether an opener thread still runs: one opening, or one left behind in a hung probe.
bool kitSoundOpenerRunning();
KitSoundDevice kitSoundDevice();
// The mixer channel the latest kitPlaySound started on, or -1 (none, or silent).
int kitSoundLastChannel();

// ---- pointer, clock and random (kit_input.cpp, kit_buttons.cpp) -------------------

// Called by kitProcessMessages for every event it takes from SDL's queue, in order: SDL's
// button events tell which buttons went down on our window, and came up again, and where.
void kitNotePointerEvent(const SDL_Event& event);
// Called by kitProcessMessages when an event may have moved the pointer: the next
// reading asks the window system for it again, the last reading's position serving
// until then. So a frame asks for the pointer at most once.
void kitPointerMayHaveMoved();
// Called by kitProcessMessages once per call, after the events: the next
// kitGetMousePosition or kitGetMouseButtons takes a new reading, and later calls before
// the next kitProcessMessages serve that one.
void kitPointerNextReading();

// A place in drawing-area pixels.
struct KitPoint {
    int x = 0, y = 0;
};

// The left, right and middle buttons (bits 1, 2 and 4, as kitGetMouseButtons reports
// them) between readings.
struct KitButtons {
    int held = 0;            // went down on our window and not seen to come up since
    int reported = 0;        // what the last reading reported
    int unreported[3] = {};  // each button's changes since then, to be reported one a reading
    KitPoint changedAt[3][2] = {};  // where those changes happened, the earliest first
    int secondPlaceKept = 0;        // buttons whose second place outlived a dropped press and release
};
// `bit` went down on our window (down true), or came up wherever the pointer was; at `at`.
void kitButtonWent(KitButtons& buttons, int bit, bool down, KitPoint at);
// The buttons the window system reports down now, wherever they were pressed, with the
// pointer at `at`. A button we hold that it reports up has come up there without our
// window hearing of it.
void kitNoteUnheardReleases(KitButtons& buttons, int downNow, KitPoint at);
// One reading: a button with changes not reported yet reports the first of them, every
// other button whether it is held. So a press and release that both fall between two
// readings read as held once, then up. `at` comes in as the pointer's present position;
// where the reading reports a change it becomes the place of that change (the left
// button's before the others'), so that a click acts where it was made.
int kitReadButtons(KitButtons& buttons, KitPoint& at);
// The 31-bit reduction of a millisecond count.
int kitReduceMilliseconds(std::uint64_t milliseconds);
void kitSeedRandom(std::uint32_t seed);
