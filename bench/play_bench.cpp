// The play screen's heaviest work on the real kit, drawn into its frame buffer without a
// window: a judging frame with every mark on the board, and the deal of a new board.
//
// Targets on this machine: the judging frame at most 0.5 ms median, the deal at most
// 2 ms (with the font's glyphs already made, as they are after the first game).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/game.h"
#include "kit/kit.h"
#include "kit/kit_frame.h"
#include "screens/play.h"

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
