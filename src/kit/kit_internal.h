// Inside the real kit: what its files share with each other and with the kit's own
// tests and benchmarks. Game code never includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Window;

// ---- window (kit_window.cpp) ----------------------------------------------------

// The open window, or null before kitInit and after kitShutdown.
SDL_Window* kitWindow();
// Uploads the frame buffer and shows it, without pacing: the cost kitPresent pays per frame.
void kitShowFrame();
// The renderer SDL chose ("opengl", "software", ...), and whether it waits for vsync.
const char* kitRendererName();
bool kitRendererHasVsync();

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
// dlopen, opens the device and converts the sounds loaded meanwhile. All these functions
// are called on the game's thread.

enum class KitSoundDevice {
    closed,    // before kitSoundOpen, after kitSoundClose: sounds load, plays are silent
    opening,   // sounds load at once and are converted once the device is open; plays are silent
    ready,     // the device is open and every sound loaded so far plays
    absent,    // no device opened (none there, or no SDL2_mixer): sounds load, plays are silent
};

// Starts opening the audio device in the background and returns at once; does nothing
// unless closed. Call it after SDL's video subsystem is up and after the last SDL_SetHint,
// and kitSoundClose before SDL_QuitSubSystem or SDL_Quit: in between nothing else may
// call SDL_InitSubSystem, SDL_QuitSubSystem or SDL_SetHint, which SDL does not guard
// against the opener's own calls.
void kitSoundOpen();
// Stops every sound, frees them all and closes the device. While the device is still
// opening it waits for the driver probe under way (a fraction of a second) to end.
void kitSoundClose();
KitSoundDevice kitSoundDevice();
// The mixer channel the latest kitPlaySound started on, or -1 (none, or silent).
int kitSoundLastChannel();

// ---- clock and random (kit_input.cpp) -------------------------------------------

// The 31-bit reduction of a millisecond count.
int kitReduceMilliseconds(std::uint64_t milliseconds);
void kitSeedRandom(std::uint32_t seed);
