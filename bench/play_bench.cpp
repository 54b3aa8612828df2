// The play screen's heaviest work on the real kit, drawn into its frame buffer without a
// window: a judging frame with every mark on the board, and the deal of a new board; the
// deal and the countdown's digits also as the first game makes them, with glyphs that
// are not made yet, with the CPU time and the heap allocations of such a frame.
//
// Targets on this machine: the judging frame at most 0.5 ms median, the deal at most
// 2 ms (with the font's glyphs already made, as they are after the first game); every
// frame, the first deal and the first digits included, well under 4 ms of CPU.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/game.h"
#include "kit/kit.h"
#include "kit/kit_frame.h"
#include "kit/kit_glyph.h"
#include "screens/play.h"

// ---- counting every heap allocation of the process, FreeType's and fontconfig's included

namespace {
std::atomic<long long> allocationCount {0};
}

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);

void* malloc(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}

namespace {

// Runs from an empty folder of its own: no sound file is found, so nothing is played,
// and nothing of the ranking is read or written.
bool enterEmptyFolder() {
    static char folder[] = "/tmp/kotarun-play-bench-XXXXXX";
    return mkdtemp(folder) != nullptr && chdir(folder) == 0;
}

// Every text the play screen can draw, once, so each glyph is made before timing.
void warmGlyphs() {
    for (const char* kana : kTargetKana) kitDrawString(0, 0, kana, playWhite, kanaFont, 0, 0);
    for (const char* kana : kOtherKana) kitDrawString(0, 0, kana, playWhite, kanaFont, 0, 0);
    kitDrawString(0, 0, "完了次へ+sec0123456789'\"", playWhite, kanaFont, 0, 0);
    kitDrawString(0, 0, "0123", playWhite, countdownFont, 0, 0);
}

// A dealt board judged to its end: every slot has begun, so a frame draws all 160 marks,
// crosses among the circles, and "次へ". The sequence is marked done so that no frame
// hands a time to the ranking.
void enterJudgedBoard() {
    startGame();
    for (int i = 0; i < boardRows * boardCols; ++i)
        if (i % 7 == 0) board[i].discarded = !board[i].isTarget;  // a wrong discard now and then
    playPhase = playPhasePlaying;
    startJudging(kitGetMilliseconds() - 600000);  // began ten minutes ago
    for (int i = 0; i < boardRows * boardCols; ++i) board[i].judgeApplied = 1;
    judgeDone = 1;
    elapsedMs = 83456;
}

int redPixels() {
    const std::uint32_t* pixels = kitFramePixels();
    int count = 0;
    for (int i = 0; i < kitScreenWidth * kitScreenHeight; ++i)
        if (pixels[i] == 0xFF0000u) ++count;
    return count;
}

void BM_PlayFrameJudgingAllMarks(benchmark::State& state) {
    enterJudgedBoard();
    for (auto _ : state) {
        playFrame();
        benchmark::ClobberMemory();
    }
    // The marks went into the frame buffer, not nowhere.
    const int marked = redPixels();
    if (marked == 0) state.SkipWithError("no mark reached the frame buffer");
    state.counters["redPixels"] = marked;
}
BENCHMARK(BM_PlayFrameJudgingAllMarks)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

void BM_StartGameWarmGlyphs(benchmark::State& state) {
    for (auto _ : state) {
        startGame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StartGameWarmGlyphs)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// ---- frames with glyphs not made yet -------------------------------------------

// Closes every font and makes the play screen's fonts again: none has a glyph yet
// beyond the "完了" that playInit measures.
void freshPlayFonts() {
    kitReleaseFonts();
    playInit();
}

// Times only `frame`, after fresh fonts and `prepare`; reports the frame's allocations.
template <typename Prepare, typename Frame>
void coldFrames(benchmark::State& state, Prepare prepare, Frame frame) {
    long long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshPlayFonts();
        prepare();
        long long before = allocationCount.load();
        state.ResumeTiming();
        frame();
        benchmark::ClobberMemory();
        state.PauseTiming();
        allocations += allocationCount.load() - before;
        state.ResumeTiming();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    freshPlayFonts();
    warmGlyphs();  // as the warm benchmarks expect it
}

constexpr int plentyOfTime = 60 * 1000 * 1000;

// The frame in which the first game is dealt: 160 kana measured, most for the first
// time; alone (0), and with the ink of measured glyphs that kitPresent adds to the
// frame in its spare time (1).
void BM_DealFrameColdGlyphs(benchmark::State& state) {
    const bool spareTime = state.range(0) != 0;
    coldFrames(
        state,
        [] { kitInkMeasuredGlyphs(plentyOfTime); },  // the previous frame ends here
        [spareTime] {
            kitClearDrawTarget();
            startGame();
            if (spareTime) kitInkMeasuredGlyphs(kitGlyphInkFrameMicroseconds);
        });
}
BENCHMARK(BM_DealFrameColdGlyphs)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(40)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The first frame of play, drawing every kana of the board: after the countdown, whose
// presents have inked the measured glyphs (1), or, were there no presents, inking them
// all itself (0).
void BM_FirstPlayFrame(benchmark::State& state) {
    const bool spareTime = state.range(0) != 0;
    coldFrames(
        state,
        [spareTime] {
            startGame();
            if (spareTime) kitInkMeasuredGlyphs(plentyOfTime);
            kitDrawString(0, 0, "3", playWhite, countdownFont, 0, 0);
            countdownStart = kitGetMilliseconds() - 3000;  // the countdown is over
        },
        [] {
            kitClearDrawTarget();
            playFrame();
        });
}
BENCHMARK(BM_FirstPlayFrame)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(40)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// A countdown frame showing `digit` for the first time: one glyph at half the screen's
// height, rendered at four times that.
void BM_CountdownFrameColdDigit(benchmark::State& state) {
    const int digit = static_cast<int>(state.range(0));
    coldFrames(
        state,
        [digit] {
            startGame();  // only the digit is new to the frame
            countdownStart = kitGetMilliseconds() - 500 - 1000 * (3 - digit);  // mid-second
        },
        [] {
            kitClearDrawTarget();
            playFrame();
        });
}
BENCHMARK(BM_CountdownFrameColdDigit)
    ->Arg(3)
    ->Arg(2)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(40)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    if (!enterEmptyFolder()) {
        std::fprintf(stderr, "play_bench: cannot make an empty folder to run in\n");
        return 1;
    }
    playInit();
    if (kanaFont < 0 || countdownFont < 0) {
        std::fprintf(stderr, "play_bench: no default font\n");
        return 1;
    }
    warmGlyphs();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
