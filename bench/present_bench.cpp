// The present paths and the idle cost of a window, visible and iconified, on each way
// frames reach it (KOTARUN_PRESENT_PATH: opengl, xputimage, surface). Needs a display;
// under Xvfb:
//
//   tests/window/with-xvfb build/release/bench/present_bench
//
// where the OpenGL renderer runs on Mesa's CPU rasteriser. Vsync is off here
// (SDL_RENDER_VSYNC=0 unless set otherwise), so each path is measured by itself and the
// idle loop is paced by the kit's own 60 Hz sleep. Without a window manager the bench
// iconifies the window as one does: it unmaps it, from a connection of its own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/kit.h"
#include "kit/kit_frame.h"
#include "kit/kit_internal.h"

namespace {

struct Path {
    const char* setting;  // KOTARUN_PRESENT_PATH, and kitPresentPathInUse once open
};
constexpr Path paths[] = {{"opengl"}, {"xputimage"}, {"surface"}};

const Path* openPath = nullptr;

// The kit open on `path`; false when that path cannot open on this display.
bool openKit(const Path& path) {
    if (openPath == &path) return true;
    if (openPath) kitShutdown();
    openPath = nullptr;
    setenv("KOTARUN_PRESENT_PATH", path.setting, 1);
    kitSetWindowTitle("kotarun present bench");
    if (kitInit() != 0) return false;
    openPath = &path;
    std::printf("%s: present path %s, vsync %s\n", path.setting, kitPresentPathInUse(),
                kitRendererHasVsync() ? "on" : "off");
    return std::strcmp(kitPresentPathInUse(), path.setting) == 0;
}

void clearFrame() {
    std::memset(kitFramePixels(), 0, sizeof(std::uint32_t) * kitScreenWidth * kitScreenHeight);
}

// (No <chrono>: benchmarks are compiled with the game's Shift-JIS execution character set,
// which cannot hold the micro sign <chrono> spells.)
double wallSeconds() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

double cpuSeconds() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Upload of the 640 x 480 frame, copy to the window, present: what each frame costs when
// every row of it changed.
void presentPath(benchmark::State& state, const Path* path) {
    if (!openKit(*path)) return state.SkipWithError("this present path does not open here");
    clearFrame();
    std::uint32_t* pixels = kitFramePixels();
    for (auto _ : state) {
        for (int y = 0; y < kitScreenHeight; ++y) pixels[y * kitScreenWidth] ^= 1;
        kitProcessMessages();
        kitShowFrame();
    }
    state.SetLabel(kitPresentPathInUse());
}

// The same frame again, as on a still screen.
void presentUnchanged(benchmark::State& state, const Path* path) {
    if (!openKit(*path)) return state.SkipWithError("this present path does not open here");
    clearFrame();
    kitFramePixels()[240 * kitScreenWidth + 320] = 0xFFFFFF;
    for (auto _ : state) {
        kitProcessMessages();
        kitShowFrame();
    }
    state.SetLabel(kitPresentPathInUse());
}

::Window kitXWindow() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(kitWindow(), &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
}

// Unmaps (iconified) or maps the kit's window from another connection, as a window
// manager does, and runs frames until the kit has seen it (at most about ten seconds).
bool setIconified(bool iconified) {
    Display* other = XOpenDisplay(nullptr);
    ::Window window = kitXWindow();
    if (!other || !window) {
        if (other) XCloseDisplay(other);
        return false;
    }
    if (iconified) XUnmapWindow(other, window);
    else XMapWindow(other, window);
    XSync(other, False);
    XCloseDisplay(other);
    for (int i = 0; i < 600; ++i) {
        kitProcessMessages();
        bool unseen = (SDL_GetWindowFlags(kitWindow()) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
        if (unseen == iconified) return true;
        kitPresent();
    }
    return false;
}

// A window that only clears and presents, for about five seconds, visible or iconified:
// the CPU it takes, as a share of one core.
void idleWindow(benchmark::State& state, const Path* path, bool iconified) {
    if (!openKit(*path)) return state.SkipWithError("this present path does not open here");
    if (iconified && !setIconified(true)) return state.SkipWithError("the window could not be iconified");
    for (auto _ : state) {
        int frames = 0;
        double cpuBefore = cpuSeconds();
        double wallBefore = wallSeconds();
        while (wallSeconds() - wallBefore < 5.0) {
            kitProcessMessages();
            clearFrame();
            kitPresent();
            ++frames;
        }
        double wall = wallSeconds() - wallBefore;
        state.counters["cpu_percent_of_a_core"] = 100.0 * (cpuSeconds() - cpuBefore) / wall;
        state.counters["frames_per_second"] = frames / wall;
    }
    if (iconified) setIconified(false);
    state.SetLabel(kitPresentPathInUse());
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_RENDER_VSYNC", "0", 0);
    benchmark::Initialize(&argc, argv);
    for (const Path& path : paths) {
        std::string name = std::string("/") + path.setting;
        benchmark::RegisterBenchmark(("presentPath" + name).c_str(), presentPath, &path)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("presentUnchanged" + name).c_str(), presentUnchanged, &path)
            ->Unit(benchmark::kMicrosecond);
        for (bool iconified : {false, true})
            benchmark::RegisterBenchmark(((iconified ? "idleIconified" : "idleWindow") + name).c_str(), idleWindow,
                                         &path, iconified)
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    if (openPath) kitShutdown();
    benchmark::Shutdown();
    return 0;
}
