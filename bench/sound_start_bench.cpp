// The audio device opening in the background at start-up: what the game's thread pays,
// and what it no longer waits for. Needs a display; under Xvfb:
//
//   tests/window/with-xvfb build/release/bench/sound_start_bench [--spawn-runs N] [--program PATH]
//   SDL_AUDIODRIVER=dummy tests/window/with-xvfb build/release/bench/sound_start_bench
//
// First, from outside, the real program (build/release/kotarun, or PATH, in a scratch
// copy of its folder with its sounds), N runs of each (3 by default; 0 skips this part):
//   1. the time from spawning it to its audio device being open, seen as SDL's disk
//      driver's output file starting to grow (the driver writes from the moment the
//      mixer opens it), and to the device being ready, seen as the kit's opener thread
//      ("kit audio" in /proc) ending once it has converted the sounds loaded until then;
//      next to the 1000 ms after which the title's menu takes clicks;
//   2. closing its window (WM_DELETE_WINDOW) while SDL's pulse driver probes a sound
//      server that accepts and never answers (the bench's own unix socket): the time
//      from the close until the window is gone and until the process has ended, and its
//      exit status, for closes as soon as the window shows, once the server has been
//      reached, and 0.3, 1.5 and 4 s after the spawn.
// Then, in this process, the window opens once; every iteration closes the sound and
// opens it again, as the first frame does. SDL2_mixer is loaded by the first opening
// only; the driver probe runs every time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "child_environment.h"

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
// kitShutdown waits for (at most a fifth of a second, then the opener is left behind).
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

// ---- from outside: the real program, spawned --------------------------------------

struct OutsideOptions {
    int runs = 3;
    std::string program;  // empty: kotarun beside the bench's folder
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void sleepSeconds(double seconds) {
    timespec pause {static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
    nanosleep(&pause, nullptr);
}

int runQuietly(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Spawned {
    pid_t pid = -1;
    double spawnedAt = 0;
    int status = -1;          // the exit status once ended; -1 when killed or still running
    double endedAt = 0;
};

// Starts the program in `folder` with `settings` added to the environment; its output
// is dropped.
Spawned spawnGame(const std::string& folder, const std::vector<std::string>& settings) {
    std::vector<std::string> environment = environmentWith(settings);
    std::vector<char*> envp = pointersTo(environment);
    std::string program = folder + "/kotarun";
    char* argv[] = {program.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Spawned game;
    game.spawnedAt = wallSeconds();
    int error = posix_spawn(&game.pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) game.pid = -1;
    return game;
}

bool stillRunning(Spawned& game) {
    if (game.pid < 0) return false;
    int status = 0;
    if (waitpid(game.pid, &status, WNOHANG) == 0) return true;
    game.endedAt = wallSeconds();
    game.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    game.pid = -1;
    return false;
}

// Waits up to `seconds` for the program to end, then kills it.
void awaitEnd(Spawned& game, double seconds) {
    double until = wallSeconds() + seconds;
    while (stillRunning(game) && wallSeconds() < until) usleep(500);
    if (game.pid > 0) {
        kill(game.pid, SIGKILL);
        waitpid(game.pid, nullptr, 0);
        game.pid = -1;
    }
}

void stopGame(Spawned& game) {
    if (game.pid > 0) kill(game.pid, SIGTERM);  // SDL turns it into a close
    awaitEnd(game, 60);
}

// Whether the program has a thread of that name (from /proc: the kit names its audio
// opener "kit audio").
bool hasThread(pid_t pid, const char* name) {
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder) return false;
    bool found = false;
    while (dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        char comm[64] = {};
        int fd = open((tasks + "/" + entry->d_name + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ssize_t length = read(fd, comm, sizeof comm - 1);
        close(fd);
        if (length > 0 && comm[length - 1] == '\n') comm[length - 1] = 0;
        if (std::strcmp(comm, name) == 0) found = true;
    }
    closedir(folder);
    return found;
}

// 1. Spawn to the device open and to the device ready, under the disk driver. Open: the
// driver's output file starts growing. Ready: the opener thread, whose last step is to
// publish `ready` once the sounds loaded until then are converted, has ended, and the
// device is open.
void measureDeviceReady(const std::string& folder, int runs) {
    std::printf("\nspawn to the audio device, SDL disk driver, ms (open: its output file grows;\n"
                "ready: open, and the kit's opener thread has ended, the sounds converted):\n");
    std::vector<double> opens, readies;
    for (int run = 0; run < runs; ++run) {
        std::string output = folder + "/audio.raw";
        unlink(output.c_str());
        Spawned game = spawnGame(folder, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + output});
        double until = game.spawnedAt + 30;
        double openAt = 0, readyAt = 0;
        bool openerSeen = false;
        while (wallSeconds() < until && stillRunning(game) && !readyAt) {
            double now = wallSeconds();
            struct stat info {};
            if (!openAt && stat(output.c_str(), &info) == 0 && info.st_size > 0) openAt = now;
            bool opener = hasThread(game.pid, "kit audio");
            openerSeen = openerSeen || opener;
            if (openAt && openerSeen && !opener) readyAt = wallSeconds();
            usleep(200);
        }
        if (openAt) opens.push_back((openAt - game.spawnedAt) * 1000);
        if (readyAt) readies.push_back((readyAt - game.spawnedAt) * 1000);
        std::printf("  run %d: open %7.1f  ready %7.1f%s\n", run + 1, openAt ? opens.back() : -1,
                    readyAt ? readies.back() : -1, openerSeen ? "" : "  (the opener thread never seen)");
        std::fflush(stdout);
        stopGame(game);
        sleepSeconds(0.3);
    }
    std::printf("  medians: open %.1f, ready %.1f (the title's menu takes clicks 1000 ms after start)\n",
                median(opens), median(readies));
}

// ---- 2. closing while the driver probe hangs ----

int xErrors = 0;
int countXError(Display*, XErrorEvent*) {
    ++xErrors;
    return 0;
}

// The program's window once it shows (SDL marks it with _NET_WM_PID), or 0.
Window shownWindowOf(Display* display, pid_t pid) {
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &value) == Success && value) {
            XWindowAttributes attributes {};
            if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid &&
                XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                found = children[i];
            XFree(value);
        }
    }
    if (children) XFree(children);
    return found;
}

bool windowExists(Display* display, Window window) {
    XWindowAttributes attributes {};
    xErrors = 0;
    bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
    XSync(display, False);
    return exists && xErrors == 0;
}

void sendDeleteWindow(Display* display, Window window) {
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// A sound server that accepts and never says a word; connections are kept open.
struct SilentServer {
    int listener = -1;
    std::vector<int> held;
    std::string path;
};

bool openSilentServer(SilentServer& server, const std::string& path) {
    server.path = path;
    unlink(path.c_str());
    server.listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (server.listener < 0 || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return bind(server.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           listen(server.listener, 16) == 0;
}

// Takes the connections waiting; true when there was one.
bool acceptWaiting(SilentServer& server) {
    bool any = false;
    for (int connection; (connection = accept4(server.listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; any = true)
        server.held.push_back(connection);
    return any;
}

void closeSilentServer(SilentServer& server) {
    for (int connection : server.held) close(connection);
    if (server.listener >= 0) close(server.listener);
    unlink(server.path.c_str());
}

struct Closing {
    const char* when;
    double afterSpawn;      // seconds; 0: as soon as the window shows
    bool afterConnection;   // once the program has reached the server
};

void measureClosesWhileProbing(const std::string& folder, int runs) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XSetErrorHandler(countXError);
    SilentServer server;
    if (!openSilentServer(server, folder + "/silent.sock")) {
        std::printf("\ncannot open a unix socket for the silent sound server\n");
        XCloseDisplay(display);
        return;
    }
    std::printf("\nclosing the window while SDL's pulse driver waits on a sound server that never answers:\n");
    std::printf("  %-22s %9s %8s %14s %12s %7s\n", "close", "at, ms", "reached", "window gone, ms", "ended, ms",
                "status");
    const Closing closings[] = {
        {"as the window shows", 0, false},
        {"server reached", 0, true},
        {"0.3 s after spawn", 0.3, false},
        {"1.5 s after spawn", 1.5, false},
        {"4 s after spawn", 4, false},
    };
    for (const Closing& closing : closings) {
        std::vector<double> gone, ended;
        for (int run = 0; run < runs; ++run) {
            Spawned game = spawnGame(folder, {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:" + server.path});
            bool reached = false;
            Window window = 0;
            double until = game.spawnedAt + 60;
            while (wallSeconds() < until && stillRunning(game)) {
                reached = acceptWaiting(server) || reached;
                if (!window) window = shownWindowOf(display, game.pid);
                bool due = wallSeconds() >= game.spawnedAt + closing.afterSpawn;
                if (window && due && (reached || !closing.afterConnection)) break;
                usleep(500);
            }
            if (!window || !stillRunning(game)) {
                std::printf("  %-22s: no window to close\n", closing.when);
                stopGame(game);
                continue;
            }
            double closedAt = wallSeconds();
            sendDeleteWindow(display, window);
            double goneAt = 0;
            while (wallSeconds() < closedAt + 60 && (stillRunning(game) || !goneAt)) {
                if (!goneAt && !windowExists(display, window)) goneAt = wallSeconds();
                acceptWaiting(server);
                usleep(200);
            }
            awaitEnd(game, 0);
            gone.push_back(goneAt ? (goneAt - closedAt) * 1000 : -1);
            ended.push_back(game.endedAt ? (game.endedAt - closedAt) * 1000 : -1);
            std::printf("  %-22s %9.0f %8s %14.1f %12.1f %7d\n", closing.when, (closedAt - game.spawnedAt) * 1000,
                        reached ? "yes" : "no", gone.back(), ended.back(), game.status);
            std::fflush(stdout);
            sleepSeconds(0.3);
        }
        std::printf("  %-22s %9s %8s %14.1f %12.1f   (medians)\n", closing.when, "", "", median(gone), median(ended));
    }
    closeSilentServer(server);
    XCloseDisplay(display);
}

bool parseOutsideOptions(int argc, char** argv, OutsideOptions& options) {
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--spawn-runs" && i + 1 < argc) options.runs = std::atoi(argv[++i]);
        else if (argument == "--program" && i + 1 < argc) options.program = argv[++i];
        else return false;
    }
    return options.runs >= 0;
}

// The program in a scratch folder with its sounds, as a user runs it.
void measureFromOutside(const OutsideOptions& options) {
    std::string own(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", own.data(), own.size());
    own.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    std::string benchFolder = own.substr(0, own.rfind('/'));
    std::string program =
        options.program.empty() ? benchFolder.substr(0, benchFolder.rfind('/')) + "/kotarun" : options.program;
    std::string sounds = program.substr(0, program.rfind('/')) + "/sounds";
    char pattern[] = "/tmp/sound_start_bench.XXXXXX";
    if (access(program.c_str(), X_OK) != 0 || access(sounds.c_str(), R_OK) != 0 || !mkdtemp(pattern)) {
        std::printf("%s or its sounds/ missing: build the release preset first\n", program.c_str());
        return;
    }
    std::string folder = pattern;
    runQuietly({"cp", program, folder + "/kotarun"});
    runQuietly({"cp", "-r", sounds, folder + "/sounds"});
    char load[128] = "?";
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(load, sizeof load, file)) load[0] = 0;
        std::fclose(file);
    }
    std::printf("the program: %s\nload average: %s", program.c_str(), load);
    measureDeviceReady(folder, options.runs);
    measureClosesWhileProbing(folder, options.runs);
    runQuietly({"rm", "-rf", folder});
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    OutsideOptions outside;
    if (!parseOutsideOptions(argc, argv, outside)) {
        std::fprintf(stderr, "usage: %s [benchmark options] [--spawn-runs N] [--program PATH]\n", argv[0]);
        return 2;
    }
    if (outside.runs > 0) measureFromOutside(outside);

    kitSetWindowTitle("kotarun sound start bench");
    if (kitInit() != 0) return 1;
    benchmark::RunSpecifiedBenchmarks();
    kitShutdown();
    benchmark::Shutdown();
    return 0;
}
