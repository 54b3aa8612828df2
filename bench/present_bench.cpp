// The present path and the idle cost of a window. Needs a display; under Xvfb:
//
//   tests/window/with-xvfb build/release/bench/present_bench
//   SDL_RENDER_DRIVER=software tests/window/with-xvfb build/release/bench/present_bench
//
// Vsync is off here (SDL_RENDER_VSYNC=0 unless set otherwise), so the present path is
// measured by itself and the idle loop is paced by the kit's own 60 Hz sleep.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/kit.h"
#include "kit/kit_frame.h"
#include "kit/kit_internal.h"

namespace {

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
void presentPath(benchmark::State& state) {
    clearFrame();
    std::uint32_t* pixels = kitFramePixels();
    for (auto _ : state) {
        for (int y = 0; y < kitScreenHeight; ++y) pixels[y * kitScreenWidth] ^= 1;
        kitProcessMessages();
        kitShowFrame();
    }
    state.SetLabel(kitRendererName());
}
BENCHMARK(presentPath)->Unit(benchmark::kMicrosecond);

// The same frame again, as on a still screen.
void presentUnchanged(benchmark::State& state) {
    clearFrame();
    kitFramePixels()[240 * kitScreenWidth + 320] = 0xFFFFFF;
    for (auto _ : state) {
        kitProcessMessages();
        kitShowFrame();
    }
    state.SetLabel(kitRendererName());
}
BENCHMARK(presentUnchanged)->Unit(benchmark::kMicrosecond);

// A window that only clears and presents, for about five seconds: the CPU it takes, as a
// share of one core.
void idleWindow(benchmark::State& state) {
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
    state.SetLabel(kitRendererName());
}
BENCHMARK(idleWindow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_RENDER_VSYNC", "0", 0);
    benchmark::Initialize(&argc, argv);
    kitSetWindowTitle("kotarun present bench");
    if (kitInit() != 0) return 1;
    std::printf("renderer: %s, vsync %s\n", kitRendererName(), kitRendererHasVsync() ? "on" : "off");
    benchmark::RunSpecifiedBenchmarks();
    kitShutdown();
    benchmark::Shutdown();
    return 0;
}
