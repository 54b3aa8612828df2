// The kit on a real X server (run by with-xvfb), on the PutImage path: another client
// that reads the window continuously (a compositor, a screen grab) never finds it half
// way from one frame to the next. The frames are a fade: each one the whole frame in one
// grey level, a level of its own; a grab holding two levels caught the window torn.
// run also on another SDL
#include <gtest/gtest.h>  // ahead of Xlib, whose None macro it would trip over
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "kit/kit.h"
#include "kit/kit_frame.h"
#include "kit/kit_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Grabs {
    std::atomic<bool> stop {false};
    std::atomic<int> taken {0};
    std::atomic<int> torn {0};
    std::atomic<int> tornRow {-1};  // where the last torn grab changed level
};

// Reads the column x = 320 of the window over and over, on a connection of its own,
// until told to stop: each read is one GetImage request, which the server serves whole.
void grabUntilStopped(::Window window, Grabs& grabs) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    while (!grabs.stop) {
        XImage* image = XGetImage(display, window, 320, 0, 1, kitScreenHeight, AllPlanes, ZPixmap);
        if (!image) break;
        unsigned long top = XGetPixel(image, 0, 0) & 0xFFFFFF;
        for (int y = 1; y < kitScreenHeight; ++y)
            if ((XGetPixel(image, 0, y) & 0xFFFFFF) != top) {
                ++grabs.torn;
                grabs.tornRow = y;
                break;
            }
        XDestroyImage(image);
        ++grabs.taken;
    }
    XCloseDisplay(display);
}

::Window ourWindow() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(kitWindow(), &info) ? info.info.x11.window : 0;
}

// The frame in one grey level.
void fillFrame(std::uint32_t level) {
    std::uint32_t* pixels = kitFramePixels();
    std::fill(pixels, pixels + kitScreenWidth * kitScreenHeight, level * 0x010101u);
}

TEST(TornFrames, AGrabNeverHoldsTwoFrames) {
    setenv("KOTARUN_PRESENT_PATH", "xputimage", 1);
    kitSetWindowTitle("kotarun torn frames test");
    ASSERT_EQ(kitInit(), 0);
    ASSERT_STREQ(kitPresentPathInUse(), "xputimage");
    ::Window window = ourWindow();
    ASSERT_NE(window, 0u);

    // Shown and mapped before the first grab: a window not viewable cannot be read.
    fillFrame(0);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    bool viewable = false;
    for (int i = 0; i < 600 && !viewable; ++i) {
        kitProcessMessages();
        kitPresent();
        XWindowAttributes attributes {};
        viewable = XGetWindowAttributes(other, window, &attributes) && attributes.map_state == IsViewable;
    }
    XCloseDisplay(other);
    ASSERT_TRUE(viewable) << "the window was never mapped";

    Grabs grabs;
    std::thread grabber(grabUntilStopped, window, std::ref(grabs));
    // Frames until enough grabs fell among them, bounded in wall-clock time.
    constexpr int grabsWanted = 10000, framesWanted = 120;
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    int frames = 0;
    while ((grabs.taken < grabsWanted || frames < framesWanted) && grabs.torn == 0 && Clock::now() < deadline) {
        fillFrame(32 + static_cast<std::uint32_t>(frames % 192));
        kitProcessMessages();
        kitPresent();
        ++frames;
    }
    grabs.stop = true;
    grabber.join();
    kitShutdown();
    unsetenv("KOTARUN_PRESENT_PATH");

    EXPECT_EQ(grabs.torn, 0) << grabs.torn << " of " << grabs.taken << " grabs over " << frames
                             << " frames held two frames, the last one changing at row " << grabs.tornRow;
    EXPECT_GT(grabs.taken, 100) << "too few grabs to tell (" << frames << " frames)";
}

}  // namespace
