// The kit on a real X server (run by with-xvfb), on each present path: a window that is
// iconified keeps the loop going at its 60 Hz pace but is sent no frames, and once it
// shows again it is painted whole. What the kit sends is counted by defining the calls
// that send a frame here, ahead of SDL's and libX11's, and passing each on.
//
// Without a window manager the test iconifies the window as one does: it unmaps the
// window (as seen from the program, that is what iconifying does) and maps it back.
#include <gtest/gtest.h>  // ahead of Xlib, whose None macro it would trip over
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_frame.h"
#include "kit/kit_internal.h"

namespace {

int framesSent = 0;
int wholeFramesCopied = 0;  // CopyArea bands of all 480 rows (the PutImage path's window gets its frames so)

// Only what the kit (linked into this program) sends: SDL and Mesa send pixels of their own.
bool calledByTheKit(void* returnAddress) {
    Dl_info caller {};
    return dladdr(returnAddress, &caller) && caller.dli_fname && !std::strstr(caller.dli_fname, ".so");
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    static auto next = reinterpret_cast<void (*)(SDL_Renderer*)>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    ++framesSent;
    next(renderer);
}

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    static auto next = reinterpret_cast<int (*)(SDL_Window*)>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
    ++framesSent;
    return next(window);
}

extern "C" int XCopyArea(Display* display, Drawable source, Drawable destination, GC gc, int sourceX, int sourceY,
                         unsigned int width, unsigned int height, int destinationX, int destinationY) {
    using Copy = int (*)(Display*, Drawable, Drawable, GC, int, int, unsigned int, unsigned int, int, int);
    static auto next = reinterpret_cast<Copy>(dlsym(RTLD_NEXT, "XCopyArea"));
    if (calledByTheKit(__builtin_return_address(0))) {
        ++framesSent;
        if (sourceY == 0 && height == static_cast<unsigned>(kitScreenHeight)) ++wholeFramesCopied;
    }
    return next(display, source, destination, gc, sourceX, sourceY, width, height, destinationX, destinationY);
}

namespace {

using Clock = std::chrono::steady_clock;

// Mesa's OpenGL driver is unloaded when the window goes, and what it still holds then
// would be reported as lost by an unnamed module: kept loaded, it stays reachable. The
// names are gathered first and opened after: dlopen inside dl_iterate_phdr's callback,
// which holds the loader's lock, would deadlock against another thread in dlclose.
void keepLoadedLibrariesLoaded() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* gathered) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(gathered)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

struct Path {
    const char* setting;  // KOTARUN_PRESENT_PATH, and kitPresentPathInUse once open
};

class UnseenWindow : public testing::TestWithParam<Path> {
protected:
    void SetUp() override {
        setenv("KOTARUN_PRESENT_PATH", GetParam().setting, 1);
        kitSetWindowTitle("kotarun unseen window test");
        ASSERT_EQ(kitInit(), 0);
        other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override {
        keepLoadedLibrariesLoaded();
        if (other) XCloseDisplay(other);
        kitShutdown();
        unsetenv("KOTARUN_PRESENT_PATH");
    }

    // One pass of a game's loop, with a frame that differs from the last one, so that a
    // seen window is sent something every time. The frames sent by it.
    static int frame() {
        static std::uint32_t shade = 0;
        shade = (shade + 1) & 0xFF;
        kitFramePixels()[10 * kitScreenWidth + 10] = shade;
        int before = framesSent;
        kitProcessMessages();
        kitPresent();
        return framesSent - before;
    }

    // Frames until one sends (or, `sending` false, sends nothing): at most 600.
    static bool framesUntil(bool sending) {
        for (int i = 0; i < 600; ++i)
            if ((frame() > 0) == sending) return true;
        return false;
    }

    ::Window ourWindow() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        return SDL_GetWindowWMInfo(kitWindow(), &info) ? info.info.x11.window : 0;
    }

    // The window's pixel (x, y) as the server holds it, 0x00RRGGBB (depth 24), or ~0u.
    std::uint32_t windowPixel(int x, int y) {
        XImage* image = XGetImage(other, ourWindow(), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0u;
        std::uint32_t pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    Display* other = nullptr;  // another client, acting as the window manager
};

TEST_P(UnseenWindow, IsSentNothingAndPaintedWholeWhenItShowsAgain) {
    ASSERT_STREQ(kitPresentPathInUse(), GetParam().setting);
    std::uint32_t* pixels = kitFramePixels();
    std::memset(pixels, 0, sizeof(std::uint32_t) * kitScreenWidth * kitScreenHeight);
    pixels[240 * kitScreenWidth + 320] = 0x0000FF;
    ASSERT_TRUE(framesUntil(true)) << "a seen window was sent nothing";

    XUnmapWindow(other, ourWindow());
    XFlush(other);
    ASSERT_TRUE(framesUntil(false)) << "the iconified window was still sent frames";

    // The loop goes on at its pace: every frame returns, none is sent, and they take the
    // 60 Hz slots (only a lower bound, which sleeping guarantees).
    constexpr int hiddenFrames = 30;
    Clock::time_point start = Clock::now();
    int sent = 0;
    for (int i = 0; i < hiddenFrames; ++i) sent += frame();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_EQ(sent, 0) << "frames sent to an iconified window";
    EXPECT_GE(took.count(), (hiddenFrames - 5) * 16) << "the hidden loop did not keep the 60 Hz pace";

    pixels[240 * kitScreenWidth + 320] = 0x00FF00;  // changed while nobody could see it
    wholeFramesCopied = 0;
    XMapWindow(other, ourWindow());
    XFlush(other);
    ASSERT_TRUE(framesUntil(true)) << "the window, shown again, was sent nothing";
    if (std::strcmp(GetParam().setting, "xputimage") == 0) {
        EXPECT_GE(wholeFramesCopied, 1) << "not repainted whole";
    }

    // The window shows the frame again, with what changed meanwhile, and is not stale
    // elsewhere. The server may serve this client before the kit's last requests: polled.
    bool shown = false;
    for (int i = 0; i < 200 && !shown; ++i) {
        frame();
        shown = windowPixel(320, 240) == 0x00FF00 && windowPixel(0, 0) == 0;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(shown) << "after showing again: (320, 240) is " << std::hex << windowPixel(320, 240);
}

INSTANTIATE_TEST_SUITE_P(EveryPresentPath, UnseenWindow,
                         testing::Values(Path {"opengl"}, Path {"xputimage"}, Path {"surface"}),
                         [](const testing::TestParamInfo<Path>& info) { return std::string(info.param.setting); });

}  // namespace
