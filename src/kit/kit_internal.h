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
// What carries frames to the window: an SDL renderer's name ("opengl", ...), "x11 image"
// or "window surface"; and whether it waits for vsync.
const char* kitRendererName();
bool kitRendererHasVsync();
// Where the frame's top-left pixel lies in the window's pixels. The pointer is read
// through the same placement, so that a click lands on what is shown under it.
void kitFrameOrigin(int& x, int& y);

// ---- present path (kit_present_path.cpp) ------------------------------------------

enum class KitPresentPath {
    glRenderer,    // an OpenGL renderer with vsync, on a graphics driver
    windowPixels,  // the frame copied into the window's own pixels
};
struct KitDisplayFacts {
    bool x11 = false;                  // SDL shows its windows on an X server
    bool serverRendersDirect = false;  // that server offers DRI2 or DRI3
    bool renderNode = false;           // a graphics render node (/dev/dri/renderD*) this user may open
    bool softwareGlAsked = false;      // the environment asks Mesa for its CPU rasteriser
};
// Once in kitInit, before the window shows: the renderer only where a driver renders.
KitPresentPath kitChoosePresentPath(const KitDisplayFacts& facts);
// From LIBGL_ALWAYS_SOFTWARE and GALLIUM_DRIVER (either may be null).
bool kitSoftwareGlAsked(const char* libGlAlwaysSoftware, const char* galliumDriver);
bool kitHasRenderNode();

// The ways a frame can reach the window, each named as the setting KOTARUN_PRESENT_PATH
// names it.
enum class KitFrameOutput {
    openGl,         // "opengl": SDL's OpenGL renderer
    xPutImage,      // "xputimage": PutImage on SDL's X connection (kit_x11_image.cpp)
    windowSurface,  // "surface": SDL's window surface
};
const char* kitFrameOutputName(KitFrameOutput output);
// The ways to try, in order.
struct KitFrameOutputPlan {
    KitFrameOutput tries[3] {};
    int count = 0;
    bool asked = false;           // tries[0] is the way the setting named
    bool settingUnknown = false;  // the setting names none: the automatic order alone
};
// `setting` is KOTARUN_PRESENT_PATH (null or empty: unset). The way it names first, then
// the automatic order without it: the renderer where kitChoosePresentPath picks it, then
// PutImage (on X11 only), then the window surface.
KitFrameOutputPlan kitPlanFrameOutputs(const char* setting, const KitDisplayFacts& facts);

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

// Once the first frame is shown, on X11: the kit's own connection, listening for pointer
// movement and buttons on the root windows. False when it cannot connect.
bool kitX11Open();
void kitX11Close();
// Whether the X server that shows `window` offers direct rendering (DRI2 or DRI3); false
// off X11.
bool kitX11ServerRendersDirect(SDL_Window* window);
// Once per kitProcessMessages: drains the connection. True when the pointer may have
// moved since the last call (always, when not open or the server lacks raw events).
bool kitX11PointerMayHaveMoved();

// Frames into `window` by PutImage on SDL's connection, the image borrowing `pixels`
// (the frame buffer) where the window's visual takes its words as they are, else
// converting the rows sent (other 32-bit true-colour visuals, such as depth 30's 10-bit
// channels). False, with nothing held, when the window is not on X11 or its visual is
// of another kind.
bool kitX11ImageOpen(SDL_Window* window, std::uint32_t* pixels);
// Sends the rows that changed since the last call (all of them, and the black margins
// around them, when `whole`: the window may have lost its contents or changed its size)
// to their place in a window of that size (kitPlaceFrame), and flushes; no reply is
// awaited. The first show after kitX11ImageOpen must be whole.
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

// Starts opening the audio device in the background and returns at once; does nothing
// unless closed. Call it after SDL's video subsystem is up and after the last SDL_SetHint,
// and kitSoundClose before SDL_QuitSubSystem or SDL_Quit: in between nothing else may
// call SDL_InitSubSystem, SDL_QuitSubSystem or SDL_SetHint, which SDL does not guard
// against the opener's own calls. An opener that kitSoundClose left behind still
// probing is taken up again rather than a second one started.
void kitSoundOpen();
// Stops every sound, frees them all and closes the device. An opening under way is
// waited for a fifth of a second at most: a driver probe that hangs (a sound server
// that never answers) is left behind, running on until it ends by itself.
void kitSoundClose();
// Whether an opener still runs: after kitSoundClose, one left behind in a hung probe.
// Until it ends, the rule above holds: no SDL_Quit, no SDL_QuitSubSystem. (If the
// program ends meanwhile, it ends at once with its exit status: nothing the opener may
// still touch is destroyed under it.)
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
