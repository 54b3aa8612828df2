// The audio device opening in the background at start-up: what the game's thread pays,
// and what it no longer waits for. Needs a display; under Xvfb:
//
//   tests/window/with-xvfb build/release/bench/sound_start_bench
//   SDL_AUDIODRIVER=dummy tests/window/with-xvfb build/release/bench/sound_start_bench
//
// The window opens once; every iteration closes the sound and opens it again, as kitInit
// does after the window stands. SDL2_mixer is loaded by the first opening only; the
// driver probe runs every time.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>
#include <string>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

// (No <chrono>: benchmarks are compiled with the game's Shift-JIS execution character set,
// which cannot hold the micro sign <chrono> spells.)
double wallSeconds() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

const std::string soundsFolder = [] {
    std::string source = __FILE__;
    return source.substr(0, source.rfind("/bench/")) + "/sounds/";
}();

constexpr int settleMilliseconds = 10000;

bool loadGameSounds() {
    for (const char* name : {"pressbutton", "count", "start", "sute", "ac", "wa", "judgeend"})
        if (kitLoadSound((soundsFolder + name + ".wav").c_str(), 3, -1) < 0) return false;
    return true;
}

// Back to the state right after kitInit, with the device opening anew.
void reopen() {
    kitSoundClose();
    kitSoundOpen();
}

void settle(benchmark::State& state) {
    double until = wallSeconds() + settleMilliseconds / 1000.0;
    while (kitSoundDevice() == KitSoundDevice::opening && wallSeconds() < until) usleep(1000);
    state.SetLabel(kitSoundDevice() == KitSoundDevice::ready ? "device ready" : "no device");
}

// What kitInit spends on sound: starting the opener.
void startOpening(benchmark::State& state) {
    for (auto _ : state) {
        kitSoundClose();
        double start = wallSeconds();
        kitSoundOpen();
        state.SetIterationTime(wallSeconds() - start);
        settle(state);
    }
}
BENCHMARK(startOpening)->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The game's seven sounds loaded right after kitInit, as start-up does: the game
// thread's whole share of them (converting them for the device is the opener's).
void loadGameSoundsWhileOpening(benchmark::State& state) {
    int loadedWhileOpening = 0;
    for (auto _ : state) {
        reopen();
        double start = wallSeconds();
        if (!loadGameSounds()) return state.SkipWithError("a game sound did not load");
        state.SetIterationTime(wallSeconds() - start);
        loadedWhileOpening += kitSoundDevice() == KitSoundDevice::opening;
        settle(state);
    }
    state.counters["loaded_while_opening"] = loadedWhileOpening;
}
BENCHMARK(loadGameSoundsWhileOpening)->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same seven sounds loaded once the device is ready: converted on the game thread.
void loadGameSoundsWhenReady(benchmark::State& state) {
    for (auto _ : state) {
        reopen();
        settle(state);
        if (kitSoundDevice() != KitSoundDevice::ready) return state.SkipWithError("no audio device");
        double start = wallSeconds();
        if (!loadGameSounds()) return state.SkipWithError("a game sound did not load");
        state.SetIterationTime(wallSeconds() - start);
    }
}
BENCHMARK(loadGameSoundsWhenReady)->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

// From the start of the opening until the device is ready (or known absent) with the
// seven sounds converted: the work taken off the first frame.
void deviceSettled(benchmark::State& state) {
    for (auto _ : state) {
        kitSoundClose();
        double start = wallSeconds();
        kitSoundOpen();
        if (!loadGameSounds()) return state.SkipWithError("a game sound did not load");
        settle(state);
        state.SetIterationTime(wallSeconds() - start);
    }
}
BENCHMARK(deviceSettled)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Closing right after start-up, while the device is still being probed: what
// kitShutdown waits for at worst.
void closeWhileOpening(benchmark::State& state) {
    for (auto _ : state) {
        reopen();
        if (!loadGameSounds()) return state.SkipWithError("a game sound did not load");
        double start = wallSeconds();
        kitSoundClose();
        state.SetIterationTime(wallSeconds() - start);
    }
}
BENCHMARK(closeWhileOpening)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kitSetWindowTitle("kotarun sound start bench");
    if (kitInit() != 0) return 1;
    benchmark::RunSpecifiedBenchmarks();
    kitShutdown();
    benchmark::Shutdown();
    return 0;
}
