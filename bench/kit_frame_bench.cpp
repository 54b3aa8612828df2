// The heaviest frame the game draws, into the real frame buffer, next to a plain
// memset of the same buffer; and the heap allocations a warm frame makes (must be 0).
//
// Run: build/release/bench/kit_frame_bench. Each benchmark repeats 20 times; the
// summary at the end gives both medians, their ratio and the allocations per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "kit/kit.h"
#include "kit/kit_frame.h"

// ---- counting every heap allocation of the process ------------------------------

namespace {
long long allocationCount = 0;
}

// Kept out of line: inlined into their callers, malloc and free would meet the
// callers' new and delete and the compiler would warn of a mismatch.
__attribute__((noinline)) void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocationCount;
    return std::malloc(size ? size : 1);
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int rows = 10, cols = 16;
constexpr int W = kitScreenWidth, H = kitScreenHeight;

// The hiragana a board is dealt from (Shift-JIS: this file is compiled as CP932).
const char kanaText[] = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
constexpr int kanaCount = (sizeof kanaText - 1) / 2;

struct Cell {
    char kana[3];
    int homeX, homeY, centerX, centerY;
};

Cell board[rows * cols];
int kanaFont = -1;
KitColour white, darkGrey, ghostGrey, red;
int doneLabelX = 0;

void setUpBoard() {
    kanaFont = kitCreateFont(nullptr, H / 14, -1, kitFontAntialias4x4, -1, -1, 0, -1);
    white = kitPackColour(255, 255, 255);
    darkGrey = kitPackColour(64, 64, 64);
    ghostGrey = kitPackColour(32, 32, 32);
    red = kitPackColour(255, 0, 0);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            Cell& c = board[i * cols + j];
            int k = (i * 7 + j * 13) % kanaCount;
            std::memcpy(c.kana, kanaText + 2 * k, 2);
            c.kana[2] = 0;
            c.centerX = ((2 * j + 1) * W) / (2 * cols);
            c.centerY = ((2 * i + 1) * H) / (2 * rows + 4);
            c.homeX = c.centerX - kitMeasureString(c.kana, 2, kanaFont, 0) / 2;
            c.homeY = (i * H) / (rows + 2) + 3;
        }
    doneLabelX = 480 - kitMeasureString("完了", 4, kanaFont, 0) / 2;
}

// Every cell discarded: its ghost at home, the kana itself flying (still on screen),
// every cell judged with a circle, the time and the button with its label.
void drawHeaviestFrame() {
    kitClearDrawTarget();
    for (const Cell& c : board) kitDrawString(c.homeX, c.homeY, c.kana, ghostGrey, kanaFont, 0, 0);
    for (const Cell& c : board) kitDrawString(c.homeX + 9, c.homeY + 14, c.kana, white, kanaFont, 0, 0);
    for (const Cell& c : board) kitDrawCircle(c.centerX, c.centerY, 18, red, 0, 1);
    kitDrawFormatString(W / 10, 433, white, kanaFont, "%02d'%02d\"%02d", 1, 23, 45);
    kitDrawBox(384, 430, 576, 470, darkGrey, 1);
    kitDrawBox(384, 430, 576, 470, white, 0);
    kitDrawString(doneLabelX, 433, "完了", white, kanaFont, 0, 0);
}

void heaviestFrame(benchmark::State& state) {
    if (kanaFont < 0) setUpBoard();
    drawHeaviestFrame();  // warm: every glyph is in the cache from here on
    long long before = allocationCount;
    for (auto _ : state) {
        drawHeaviestFrame();
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocationCount - before) / static_cast<double>(state.iterations());
}

void plainMemset(benchmark::State& state) {
    for (auto _ : state) {
        std::memset(kitFramePixels(), 0, sizeof(std::uint32_t) * W * H);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(heaviestFrame)->Unit(benchmark::kMicrosecond)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(plainMemset)->Unit(benchmark::kMicrosecond)->Repetitions(20)->ReportAggregatesOnly(true);

// Keeps the medians (and the frame's allocation counter) for the closing summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Run> medians;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") medians[run.run_name.function_name] = run;
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto frame = reporter.medians.find("heaviestFrame");
    auto memset = reporter.medians.find("plainMemset");
    if (frame != reporter.medians.end() && memset != reporter.medians.end()) {
        double frameUs = frame->second.GetAdjustedRealTime(), memsetUs = memset->second.GetAdjustedRealTime();
        double allocs = frame->second.counters["allocs_per_frame"];
        std::printf("\nmedian frame %.1f us (target <= 500), memset %.1f us, ratio %.2f (target <= 10), "
                    "allocations per warm frame %.0f (target 0)\n", frameUs, memsetUs, frameUs / memsetUs, allocs);
    }
    benchmark::Shutdown();
    return 0;
}
