// The game's start-up and frames as a new user sees them: the release build in a real
// window, with no graphics driver and no sound card. Needs a display; under Xvfb:
//
//   tests/window/with-xvfb build/release/bench/startup_bench [--runs N] [--game]
//
// Both programs are measured from outside, through startup_probe.so (LD_PRELOAD), which
// writes a line for every pass of the main loop and every present, and counts heap
// allocations. It prints:
//   1. the time from spawning the process to the return of its first present, for the game
//      (a scratch copy of its folder, sounds beside it) and for bare_window, N runs of each
//      (5 by default) in turns, with medians and the game's median as a multiple of bare's;
//   2. the game's peak RSS (VmHWM) on the title screen once it has settled (frame 90);
//   3. heap allocations of all threads per frame on the idle title (frames 121 to 240,
//      the cursor parked outside the window);
//   4. with --game, one whole game played with xdotool (開始, 完了 at once, the judging,
//      次へ, the ranking screen): the main thread's worst frames by CPU time.
// A frame is a pass of the main loop: its figures are the differences between the
// beginnings of consecutive passes (a pass that changed nothing may present nothing).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_environment.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int titleSettledFrame = 90;   // the slide-in takes 60 frames
constexpr int idleFirstFrame = 121;     // frames 121 to 240: the idle title
constexpr int idleLastFrame = 240;
constexpr int pauseBetweenRunsMs = 500;   // lets the X server fall idle again

struct Options {
    int runs = 5;
    bool playGame = false;
};

struct Paths {
    fs::path probe;
    fs::path bareWindow;
    fs::path game;
    fs::path sounds;
    fs::path scratch;     // the game's folder for every run, and the probe's files
};

// One line of the probe: a present (P) or the beginning of a pass of the main loop (F).
struct Mark {
    char kind = 0;
    long long number = 0;
    long long monotonicNs = 0;
    long long threadCpuNs = 0;
    long long allocations = 0;
    long long peakKb = -1;
    long long thread = 0;
    std::string via;
};

struct Child {
    pid_t pid = -1;
    long long spawnNs = 0;
    std::string name;
    fs::path probeFile;
    fs::path outputFile;
    int probeFd = -1;
    std::string partialLine;
    std::vector<Mark> presents;
    std::vector<Mark> frames;
};

// Something the bench did to the game, for placing frames in time.
struct Event {
    const char* what;
    long long monotonicNs;
};

fs::path scratchFolder;  // removed however the bench ends

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "startup_bench: %s\n", why.c_str());
    if (!scratchFolder.empty()) fs::remove_all(scratchFolder);
    std::exit(1);
}

long long monotonicNs() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void sleepMs(int ms) {
    timespec pause {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// ---- programs under measurement ---------------------------------------------------------

// Starts `program` in `folder` with the probe loaded; its output goes to a file.
Child spawnMeasured(const std::string& name, const fs::path& program, const fs::path& folder,
                    std::vector<std::string> settings, const Paths& paths, int run) {
    Child child;
    child.name = name;
    child.probeFile = paths.scratch / (name + "-" + std::to_string(run) + ".presents");
    child.outputFile = paths.scratch / (name + "-" + std::to_string(run) + ".output");
    fs::remove(child.probeFile);
    settings.push_back("LD_PRELOAD=" + paths.probe.string());
    settings.push_back("STARTUP_PROBE_FILE=" + child.probeFile.string());
    std::vector<std::string> environment = environmentWith(settings);
    std::vector<std::string> arguments = {program.string()};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, child.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    std::vector<char*> argv = pointersTo(arguments);
    std::vector<char*> envp = pointersTo(environment);
    child.spawnNs = monotonicNs();
    int error = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) fail("cannot start " + program.string() + ": " + std::strerror(error));
    return child;
}

void readNewMarks(Child& child) {
    if (child.probeFd < 0) {
        child.probeFd = open(child.probeFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (child.probeFd < 0) return;  // no present yet
    }
    char buffer[65536];
    ssize_t length;
    while ((length = read(child.probeFd, buffer, sizeof buffer)) > 0) {
        child.partialLine.append(buffer, static_cast<std::size_t>(length));
        std::size_t end;
        while ((end = child.partialLine.find('\n')) != std::string::npos) {
            Mark m;
            char via[64] = {};
            if (std::sscanf(child.partialLine.c_str(), "%c %lld %lld %lld %lld %lld %lld %63s", &m.kind, &m.number,
                            &m.monotonicNs, &m.threadCpuNs, &m.allocations, &m.peakKb, &m.thread, via) == 8) {
                m.via = via;
                (m.kind == 'F' ? child.frames : child.presents).push_back(m);
            }
            child.partialLine.erase(0, end + 1);
        }
    }
}

bool running(Child& child) {
    if (child.pid < 0) return false;
    int status = 0;
    if (waitpid(child.pid, &status, WNOHANG) == 0) return true;
    child.pid = -1;
    return false;
}

// Polls until the program has presented once and begun `frames` passes of its loop; false
// when it ended or took longer than `seconds`.
bool waitForFrames(Child& child, std::size_t frames, double seconds) {
    long long deadline = monotonicNs() + static_cast<long long>(seconds * 1e9);
    for (;;) {
        readNewMarks(child);
        if (!child.presents.empty() && child.frames.size() >= frames) return true;
        if (!running(child) || monotonicNs() > deadline) return false;
        sleepMs(5);
    }
}

// SIGTERM (SDL turns it into a quit event), and SIGKILL if that is not enough.
void stop(Child& child) {
    if (child.pid > 0) kill(child.pid, SIGTERM);
    for (int i = 0; i < 500 && running(child); ++i) sleepMs(10);
    if (child.pid > 0) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, nullptr, 0);
        child.pid = -1;
    }
    readNewMarks(child);
    if (child.probeFd >= 0) close(child.probeFd);
    child.probeFd = -1;
}

[[noreturn]] void failRun(Child& child, const std::string& why) {
    stop(child);
    std::string output = firstLine(child.outputFile);
    fail(child.name + ": " + why + (output.empty() ? "" : " (it said: " + output + ")"));
}

double firstPresentMs(const Child& child) {
    return (child.presents.front().monotonicNs - child.spawnNs) / 1e6;
}

// ---- driving the game's window ------------------------------------------------------------

int runTool(std::vector<std::string> arguments) {
    std::vector<char*> argv = pointersTo(arguments);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string toolOutput(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        pclose(pipe);
    }
    return text;
}

void parkCursor() { runTool({"xdotool", "mousemove", "0", "0"}); }

// The program's visible window, 0 until it has one.
Window windowOf(pid_t pid) {
    std::string found =
        toolOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
    return found.empty() ? 0 : std::strtoul(found.c_str(), nullptr, 10);
}

// A left click at window pixel (x, y), held long enough for a frame to see it.
void click(Window window, int x, int y) {
    runTool({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
             std::to_string(y)});
    sleepMs(100);
    runTool({"xdotool", "mousedown", "1"});
    sleepMs(100);
    runTool({"xdotool", "mouseup", "1"});
}

int ignoreXError(Display*, XErrorEvent*) { return 0; }

constexpr unsigned long white = 0xFFFFFF;

// 0xRRGGBB of window pixel (x, y); ~0 when it cannot be read.
unsigned long pixelAt(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0UL;
    unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

bool waitForPixel(Display* display, Window window, int x, int y, bool beWhite, double seconds) {
    long long deadline = monotonicNs() + static_cast<long long>(seconds * 1e9);
    while (monotonicNs() < deadline) {
        if ((pixelAt(display, window, x, y) == white) == beWhite) return true;
        sleepMs(20);
    }
    return false;
}

// ---- 1 to 3: start-up and the idle title ---------------------------------------------------

struct GameRun {
    double firstPresentMs = 0;
    double peakMb = 0;
    long long maxAllocations = 0;
    long long totalAllocations = 0;
    std::string via;
};

GameRun measureGameStart(const Paths& paths, int run) {
    Child game = spawnMeasured("game", paths.scratch / "kotarun", paths.scratch,
                               {"STARTUP_PROBE_HWM_AT=" + std::to_string(titleSettledFrame)}, paths, run);
    if (!waitForFrames(game, idleLastFrame + 1, 60))
        failRun(game, "only " + std::to_string(game.frames.size()) + " frames");
    stop(game);

    GameRun result;
    result.firstPresentMs = firstPresentMs(game);
    result.via = game.presents.front().via;
    result.peakMb = game.frames[titleSettledFrame - 1].peakKb / 1024.0;
    for (int n = idleFirstFrame; n <= idleLastFrame; ++n) {
        long long frame = game.frames[n].allocations - game.frames[n - 1].allocations;
        result.maxAllocations = std::max(result.maxAllocations, frame);
        result.totalAllocations += frame;
    }
    return result;
}

double measureBareStart(const Paths& paths, int run, std::string& via) {
    Child bare = spawnMeasured("bare", paths.bareWindow, paths.scratch, {"SDL_FRAMEBUFFER_ACCELERATION=0"},
                               paths, run);
    if (!waitForFrames(bare, 1, 60)) failRun(bare, "no present");
    stop(bare);
    via = bare.presents.front().via;
    return firstPresentMs(bare);
}

void printLoad(const char* when) {
    std::printf("load average %s: %s\n", when, firstLine("/proc/loadavg").c_str());
}

void measureStartUps(const Paths& paths, const Options& options) {
    std::vector<GameRun> games;
    std::vector<double> bares;
    std::string bareVia;
    std::printf("\nfirst present, ms from spawning (game and bare window in turns):\n");
    std::printf("  run      game      bare   game: VmHWM at %d   allocations in frames %d-%d (max, total)\n",
                titleSettledFrame, idleFirstFrame, idleLastFrame);
    for (int run = 1; run <= options.runs; ++run) {
        parkCursor();
        sleepMs(pauseBetweenRunsMs);
        games.push_back(measureGameStart(paths, run));
        sleepMs(pauseBetweenRunsMs);
        bares.push_back(measureBareStart(paths, run, bareVia));
        const GameRun& g = games.back();
        std::printf("  %3d  %8.1f  %8.1f   %8.1f MB          %lld, %lld\n", run, g.firstPresentMs,
                    bares.back(), g.peakMb, g.maxAllocations, g.totalAllocations);
        std::fflush(stdout);
    }

    std::vector<double> gameMs, peakMb, maxAllocations, totalAllocations;
    for (const GameRun& g : games) {
        gameMs.push_back(g.firstPresentMs);
        peakMb.push_back(g.peakMb);
        maxAllocations.push_back(static_cast<double>(g.maxAllocations));
        totalAllocations.push_back(static_cast<double>(g.totalAllocations));
    }
    double gameMedian = median(gameMs);
    double bareMedian = median(bares);
    std::printf("  median %6.1f  %8.1f   %8.1f MB          %.0f, %.0f\n", gameMedian, bareMedian,
                median(peakMb), median(maxAllocations), median(totalAllocations));
    std::printf("\nfirst present: game %.1f ms, bare window %.1f ms (medians of %d); game / bare = %.2f\n",
                gameMedian, bareMedian, options.runs, gameMedian / bareMedian);
    std::printf("peak RSS on the settled title (VmHWM at frame %d): %.1f MB (median)\n",
                titleSettledFrame, median(peakMb));
    std::printf("heap allocations per idle title frame, all threads (frames %d-%d): "
                "max %.0f, total %.0f (medians)\n",
                idleFirstFrame, idleLastFrame, median(maxAllocations), median(totalAllocations));
    std::printf("presented through: game %s, bare window %s\n", games.back().via.c_str(), bareVia.c_str());
}

// ---- 4: one whole game ------------------------------------------------------------------

// Positions in the 640 x 480 window, from the screens' layouts.
constexpr int startX = 320, startY = 312;          // "開始": [246, 288, 393, 336]
constexpr int recordRightX = 589, recordY = 310;   // "記録"'s right outline: the menu is shown
constexpr int doneX = 480, doneY = 450;            // "完了" and "次へ": [384, 430, 576, 470]
constexpr int doneLeftX = 384;                     // their left outline
constexpr int retryLeftX = 71, retryY = 420;       // "リトライ"'s left outline: [71, 395, 284, 445]

struct Frame {
    long long number;
    double cpuMs;
    long long allocations;  // all threads
    long long monotonicNs;
};

void describeFrame(const Frame& frame, const Child& game, const std::vector<Event>& events) {
    std::printf("  %6.2f ms CPU  %5lld allocations  frame %lld at %.2f s", frame.cpuMs, frame.allocations,
                frame.number, (frame.monotonicNs - game.spawnNs) / 1e9);
    const Event* before = nullptr;
    for (const Event& event : events)
        if (event.monotonicNs <= frame.monotonicNs) before = &event;
    if (before)
        std::printf(", %.2f s after %s", (frame.monotonicNs - before->monotonicNs) / 1e9, before->what);
    std::printf("\n");
}

void playWholeGame(const Paths& paths) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) fail("cannot open the display");
    XSetErrorHandler(ignoreXError);

    parkCursor();
    sleepMs(pauseBetweenRunsMs);
    Child game = spawnMeasured("game", paths.scratch / "kotarun", paths.scratch, {}, paths, 0);
    std::vector<Event> events;
    auto note = [&](const char* what) { events.push_back({what, monotonicNs()}); };

    Window window = 0;
    for (int i = 0; i < 200 && !window; ++i) {
        if (!running(game)) failRun(game, "ended at start-up");
        window = windowOf(game.pid);
        if (!window) sleepMs(50);
    }
    if (!window) failRun(game, "no window");
    if (!waitForFrames(game, titleSettledFrame, 30) ||
        !waitForPixel(display, window, recordRightX, recordY, true, 10))
        failRun(game, "the title menu did not appear");

    click(window, startX, startY);
    note("開始 was clicked");
    if (!waitForPixel(display, window, doneLeftX, doneY, true, 15)) failRun(game, "\"完了\" did not appear");
    note("play began");
    click(window, doneX, doneY);
    note("完了 was clicked");
    if (!waitForPixel(display, window, doneLeftX, doneY, false, 10))
        failRun(game, "the judging did not begin");
    if (!waitForPixel(display, window, doneLeftX, doneY, true, 120)) failRun(game, "\"次へ\" did not appear");
    note("次へ appeared");
    click(window, doneX, doneY);
    note("次へ was clicked");
    if (!waitForPixel(display, window, retryLeftX, retryY, true, 15))
        failRun(game, "the ranking screen did not appear");
    note("the ranking screen showed");
    sleepMs(200);
    stop(game);
    XCloseDisplay(display);

    // Frame n: from the beginning of pass n to the beginning of pass n + 1, on one thread.
    std::vector<Frame> wholeGame, title;
    long long mainThread = game.frames.front().thread;
    for (std::size_t i = 0; i + 1 < game.frames.size(); ++i) {
        const Mark& pass = game.frames[i];
        const Mark& next = game.frames[i + 1];
        if (next.thread != mainThread) fail("passes of the main loop came from more than one thread");
        Frame frame {pass.number, (next.threadCpuNs - pass.threadCpuNs) / 1e6, next.allocations - pass.allocations,
                     pass.monotonicNs};
        if (pass.monotonicNs >= game.presents.front().monotonicNs)  // the start-up's pass is no frame
            (pass.monotonicNs < events.front().monotonicNs ? title : wholeGame).push_back(frame);
    }
    auto byCpu = [](const Frame& a, const Frame& b) { return a.cpuMs > b.cpuMs; };
    std::sort(wholeGame.begin(), wholeGame.end(), byCpu);
    std::sort(title.begin(), title.end(), byCpu);
    std::vector<double> cpu;
    for (const Frame& frame : wholeGame) cpu.push_back(frame.cpuMs);

    std::printf("\none whole game, main thread CPU per frame (%zu frames from the click on 開始 to the ranking "
                "screen, median %.3f ms):\n",
                wholeGame.size(), median(cpu));
    std::printf("worst frame:\n");
    describeFrame(wholeGame.front(), game, events);
    std::printf("next worst:\n");
    for (std::size_t i = 1; i < std::min<std::size_t>(5, wholeGame.size()); ++i)
        describeFrame(wholeGame[i], game, events);
    if (!title.empty()) {
        std::printf("worst title frame before the click (first present excluded):\n");
        describeFrame(title.front(), game, events);
    }
}

// ---- main -------------------------------------------------------------------------------

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc) {
            options.runs = std::atoi(argv[++i]);
        } else if (argument == "--game") {
            options.playGame = true;
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--game]\n", argv[0]);
            std::exit(2);
        }
    }
    if (options.runs < 1) fail("--runs needs a number of at least 1");
    return options;
}

// The bench's own folder holds the probe and the bare window; the game is one folder up.
Paths findPaths() {
    Paths paths;
    fs::path benchFolder = fs::read_symlink("/proc/self/exe").parent_path();
    paths.probe = benchFolder / "startup_probe.so";
    paths.bareWindow = benchFolder / "bare_window";
    paths.game = benchFolder.parent_path() / "kotarun";
    paths.sounds = benchFolder.parent_path() / "sounds";
    for (const fs::path& needed : {paths.probe, paths.bareWindow, paths.game, paths.sounds})
        if (!fs::exists(needed)) fail(needed.string() + " is missing: build the release preset first");
    return paths;
}

// A folder of the game's own, so the ranking file it may write stays out of the build tree.
void makeScratchFolder(Paths& paths) {
    std::string pattern = (fs::temp_directory_path() / "startup_bench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("cannot make a scratch folder");
    paths.scratch = scratchFolder = pattern;
    fs::copy_file(paths.game, paths.scratch / "kotarun");
    fs::copy(paths.sounds, paths.scratch / "sounds", fs::copy_options::recursive);
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    if (!std::getenv("DISPLAY")) fail("no DISPLAY: run it under tests/window/with-xvfb");
    Paths paths = findPaths();
    makeScratchFolder(paths);

    std::printf("startup_bench: %d runs of the game and of the bare window, %ld cores\n", options.runs,
                sysconf(_SC_NPROCESSORS_ONLN));
    printLoad("at start");
    measureStartUps(paths, options);
    if (options.playGame) playWholeGame(paths);
    printLoad("at end");

    fs::remove_all(paths.scratch);
    return 0;
}
