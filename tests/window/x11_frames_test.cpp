// The kit on a real X server (run by with-xvfb): how often a frame asks the server where
// the pointer is, which rows of the frame it sends, and how they reach the window. The
// Xlib calls are counted by defining them here, ahead of libX11's, and passing each on.
// run also on another SDL
#include <gtest/gtest.h>  // ahead of Xlib, whose None macro it would trip over
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_frame.h"
#include "kit/kit_internal.h"

namespace {

int pointerQueries = 0;

// Rows of the frame sent with PutImage, and copied with CopyArea, and where to.
struct SentBand {
    Drawable to;
    int top, height;
    Drawable from = 0;  // a copy's source
};
std::vector<SentBand> sentBands, copiedBands;

}  // namespace

extern "C" Bool XQueryPointer(Display* display, ::Window window, ::Window* root, ::Window* child, int* rootX,
                              int* rootY, int* windowX, int* windowY, unsigned int* mask) {
    using Query = Bool (*)(Display*, ::Window, ::Window*, ::Window*, int*, int*, int*, int*, unsigned int*);
    static auto next = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "XQueryPointer"));
    // Only the kit's own questions (it is linked into this program); SDL asks some of its
    // own (libSDL2, or libSDL3 behind sdl2-compat).
    Dl_info caller {};
    if (dladdr(__builtin_return_address(0), &caller) && caller.dli_fname && !std::strstr(caller.dli_fname, "libSDL"))
        ++pointerQueries;
    return next(display, window, root, child, rootX, rootY, windowX, windowY, mask);
}

extern "C" int XPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int sourceX, int sourceY,
                         int destinationX, int destinationY, unsigned int width, unsigned int height) {
    using Put = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int);
    static auto next = reinterpret_cast<Put>(dlsym(RTLD_NEXT, "XPutImage"));
    sentBands.push_back({drawable, sourceY, static_cast<int>(height)});
    return next(display, drawable, gc, image, sourceX, sourceY, destinationX, destinationY, width, height);
}

extern "C" int XCopyArea(Display* display, Drawable source, Drawable destination, GC gc, int sourceX, int sourceY,
                         unsigned int width, unsigned int height, int destinationX, int destinationY) {
    using Copy = int (*)(Display*, Drawable, Drawable, GC, int, int, unsigned int, unsigned int, int, int);
    static auto next = reinterpret_cast<Copy>(dlsym(RTLD_NEXT, "XCopyArea"));
    copiedBands.push_back({destination, sourceY, static_cast<int>(height), source});
    return next(display, source, destination, gc, sourceX, sourceY, width, height, destinationX, destinationY);
}

namespace {

class X11Frames : public testing::Test {
protected:
    static void SetUpTestSuite() {
        kitSetWindowTitle("kotarun x11 frames test");
        ASSERT_EQ(kitInit(), 0);
        ASSERT_STREQ(kitPresentPathInUse(), "xputimage") << "this machine renders with a driver";
        other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
    }
    static void TearDownTestSuite() {
        if (other) XCloseDisplay(other);
        kitShutdown();
    }

    // One pass of a game's loop: pump, read the mouse as the game does, present.
    static void frame(int* x = nullptr, int* y = nullptr, int* buttons = nullptr) {
        kitProcessMessages();
        int mouseX = 0, mouseY = 0;
        kitGetMousePosition(&mouseX, &mouseY);
        int held = kitGetMouseButtons();
        kitGetMousePosition(&mouseX, &mouseY);  // again in the same frame: the same reading
        kitPresent();
        if (x) *x = mouseX;
        if (y) *y = mouseY;
        if (buttons) *buttons = held;
    }

    // Frames until one asks nothing of the server: what mapping the window stirred up
    // has settled, and so has the audio device opening in the background (SDL tells of
    // the devices it finds by events, which may have moved the pointer for all the kit
    // knows). Bounded.
    static void settle() {
        for (int i = 0; i < 600; ++i) {
            KitSoundDevice device = kitSoundDevice();  // before the frame takes its events
            int before = pointerQueries;
            frame();
            if (pointerQueries == before && (device == KitSoundDevice::ready || device == KitSoundDevice::absent)) return;
        }
        FAIL() << "the pointer was asked on every frame, or the audio device never settled";
    }

    static ::Window ourWindow() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        return SDL_GetWindowWMInfo(kitWindow(), &info) ? info.info.x11.window : 0;
    }

    static Display* other;  // another client, moving the pointer
};

Display* X11Frames::other = nullptr;

TEST_F(X11Frames, AStillPointerIsNotAskedFor) {
    settle();
    int before = pointerQueries;
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(pointerQueries, before);
}

TEST_F(X11Frames, AMovedPointerIsAskedForOncePerFrame) {
    settle();
    int windowX = 0, windowY = 0;
    ::Window child;
    XTranslateCoordinates(other, ourWindow(), DefaultRootWindow(other), 0, 0, &windowX, &windowY, &child);
    // Over the desktop, outside the window, then into it, then out again: each warp is heard.
    struct Spot {
        int x, y;  // in the window's pixels
    };
    for (Spot spot : {Spot {700, 520}, Spot {320, 240}, Spot {-40, 10}}) {
        XWarpPointer(other, None, DefaultRootWindow(other), 0, 0, 0, 0, windowX + spot.x, windowY + spot.y);
        XFlush(other);
        bool read = false;
        for (int i = 0; i < 600 && !read; ++i) {
            int before = pointerQueries, x = 0, y = 0;
            frame(&x, &y);
            EXPECT_LE(pointerQueries - before, 1) << "one frame asked more than once";
            read = x == spot.x && y == spot.y;
        }
        EXPECT_TRUE(read) << "the warp to (" << spot.x << ", " << spot.y << ") was never read";
    }
}

TEST_F(X11Frames, OnlyChangedRowsAreSent) {
    std::uint32_t* pixels = kitFramePixels();
    std::memset(pixels, 0, sizeof(std::uint32_t) * kitScreenWidth * kitScreenHeight);
    settle();
    frame();
    sentBands.clear();
    copiedBands.clear();

    frame();
    EXPECT_TRUE(sentBands.empty()) << "an unchanged frame was sent";
    EXPECT_TRUE(copiedBands.empty()) << "an unchanged frame was copied to the window";

    // The band of changed rows goes to the off-screen copy, and from there to the window.
    pixels[100 * kitScreenWidth + 5] = 0xFFFFFF;
    pixels[130 * kitScreenWidth + 600] = 0x00FF00;
    frame();
    ASSERT_EQ(sentBands.size(), 1u);
    EXPECT_EQ(sentBands[0].top, 100);
    EXPECT_EQ(sentBands[0].height, 31);
    ASSERT_EQ(copiedBands.size(), 1u);
    EXPECT_EQ(copiedBands[0].to, ourWindow());
    EXPECT_EQ(copiedBands[0].from, sentBands[0].to);
    EXPECT_EQ(copiedBands[0].top, 100);
    EXPECT_EQ(copiedBands[0].height, 31);

    // A window event (here: exposed) may have cost the window its contents: all is copied
    // again, and nothing sent, since the off-screen copy holds it.
    sentBands.clear();
    copiedBands.clear();
    SDL_Event exposed {};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(kitWindow());
    ASSERT_EQ(SDL_PushEvent(&exposed), 1);
    frame();
    EXPECT_TRUE(sentBands.empty()) << "an unchanged frame was sent";
    ASSERT_EQ(copiedBands.size(), 1u);
    EXPECT_EQ(copiedBands[0].to, ourWindow());
    EXPECT_EQ(copiedBands[0].top, 0);
    EXPECT_EQ(copiedBands[0].height, kitScreenHeight);
}

// Each frame of a fade changes every row. Xlib splits a PutImage that large into several
// requests; the window must get each frame in one request all the same, which no other
// client can see half done: PutImage goes only off-screen, the window gets one copy.
TEST_F(X11Frames, EachFrameReachesTheWindowInOneRequest) {
    settle();
    std::uint32_t* pixels = kitFramePixels();
    for (std::uint32_t level = 0; level < 8; ++level) {
        std::fill(pixels, pixels + kitScreenWidth * kitScreenHeight, (100 + level * 10) * 0x010101u);
        sentBands.clear();
        copiedBands.clear();
        frame();
        ASSERT_FALSE(sentBands.empty()) << "a changed frame was not sent";
        for (const SentBand& band : sentBands) EXPECT_NE(band.to, ourWindow()) << "PutImage straight to the window";
        ASSERT_EQ(copiedBands.size(), 1u) << "frame " << level << " reached the window in several requests";
        EXPECT_EQ(copiedBands[0].to, ourWindow());
        EXPECT_EQ(copiedBands[0].top, 0);
        EXPECT_EQ(copiedBands[0].height, kitScreenHeight);
    }
}

}  // namespace
