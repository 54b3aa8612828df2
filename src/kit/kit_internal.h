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

// Opens the audio device. False when none opens: sounds then load but play silently.
bool kitSoundOpen();
// Stops every sound, frees them all and closes the device.
void kitSoundClose();
// The mixer channel the latest kitPlaySound started on, or -1 (none, or silent).
int kitSoundLastChannel();

// ---- clock and random (kit_input.cpp) -------------------------------------------

// The 31-bit reduction of a millisecond count.
int kitReduceMilliseconds(std::uint64_t milliseconds);
void kitSeedRandom(std::uint32_t seed);
