#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "sound_device.h"

namespace {

// A gate in the kit opener's way: while it is shut, the opener waits there and the
// device stays `opening` for as long as a test needs, as it does in a driver probe that
// hangs. It stands in front of SDL's audio start-up (the probe), or, asked for, right
// after the mixer has opened the device, whose audio thread then runs.
enum class GatePlace { beforeProbe, afterDeviceOpens };

std::mutex gateLock;
std::condition_variable gateMoved;
bool gateShut = false;
GatePlace gatePlace = GatePlace::beforeProbe;
int gateEntries = 0;   // openers that have come to the gate, since the test began
int gateWaiting = 0;   // openers held there now

void shutGate(GatePlace place = GatePlace::beforeProbe) {
    std::lock_guard lock(gateLock);
    gateShut = true;
    gatePlace = place;
}

void openGate() {
    {
        std::lock_guard lock(gateLock);
        gateShut = false;
    }
    gateMoved.notify_all();
}

void passGate(GatePlace here) {
    std::unique_lock lock(gateLock);
    if (here != gatePlace) return;
    ++gateEntries;
    ++gateWaiting;
    gateMoved.notify_all();
    gateMoved.wait(lock, [] { return !gateShut; });
    --gateWaiting;
}

int sdlQuitsWithOpenerOut = 0;  // SDL_Quit calls made while a kit opener runs

}  // namespace

// Defined here, ahead of SDL's, and passed on once the gate is open.
extern "C" int SDL_InitSubSystem(Uint32 flags) {
    static auto next = reinterpret_cast<int (*)(Uint32)>(dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
    if (flags & SDL_INIT_AUDIO) passGate(GatePlace::beforeProbe);
    return next(flags);
}

// Called by SDL2_mixer when it opens the device (the program's own definitions come first
// for the libraries it loads too).
extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* name, int capture, const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowedChanges) {
    static auto next = reinterpret_cast<decltype(&SDL_OpenAudioDevice)>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
    SDL_AudioDeviceID device = next(name, capture, desired, obtained, allowedChanges);
    passGate(GatePlace::afterDeviceOpens);
    return device;
}

// Counted, then passed on: the opener may be in SDL's calls, which SDL_Quit would race.
extern "C" void SDL_Quit() {
    static auto next = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "SDL_Quit"));
    if (kitSoundOpenerRunning()) ++sdlQuitsWithOpenerOut;
    next();
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Until `count` openers have come to the gate, 30 s at most; false when they have not.
bool awaitGateEntries(int count) {
    std::unique_lock lock(gateLock);
    return gateMoved.wait_for(lock, std::chrono::seconds(30), [&] { return gateEntries >= count; });
}

int gateEntriesSoFar() {
    std::lock_guard lock(gateLock);
    return gateEntries;
}

// Until `done` turns true, or `seconds` have passed; true when it did.
bool awaitTrue(const std::function<bool()>& done, int seconds) {
    auto until = Clock::now() + std::chrono::seconds(seconds);
    while (!done() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// Runs `act` on this thread, and what it blocks on is let go after `seconds` by
// `release` on another: a fault shows as a failed bound rather than a test that hangs.
// True when `act` returned without being released.
bool returnsUnreleased(const std::function<void()>& act, const std::function<void()>& release, int seconds) {
    std::mutex lock;
    std::condition_variable moved;
    bool finished = false;
    bool released = false;
    std::thread watchdog([&] {
        std::unique_lock held(lock);
        while (!finished) {
            if (moved.wait_for(held, std::chrono::seconds(seconds), [&] { return finished; })) break;
            released = true;
            held.unlock();
            release();  // again and again, until `act` has returned
            held.lock();
        }
    });
    act();
    {
        std::lock_guard held(lock);
        finished = true;
    }
    moved.notify_all();
    watchdog.join();
    return !released;
}

// The highest resident set size of this process so far, in KiB.
long peakResidentKiB() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A mono 16-bit WAV of `sampleCount` samples of a quiet tone (its file 44 bytes more).
void writeWavSamples(const fs::path& path, std::size_t sampleCount) {
    const std::uint32_t rate = 44100;
    std::vector<std::int16_t> samples(sampleCount);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(3000 * std::sin(i * 0.05));
    std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(value >> (8 * i)));
    };
    out << "RIFF";
    put(36 + dataBytes, 4);
    out << "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out << "data";
    put(dataBytes, 4);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
}

// ... long enough to still play while a test looks.
void writeWav(const fs::path& path, double seconds) { writeWavSamples(path, static_cast<std::size_t>(seconds * 44100)); }

class SoundTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kit_sound_test_" + std::to_string(getpid()));
        fs::create_directories(folder);
        writeWav(folder / "tone.wav", 2.0);
        writeWav(folder / "other.wav", 2.0);
        std::ofstream(folder / "garbage.wav") << "RIFF? no, just some text that is not a sound";
        std::ofstream(folder / "empty.wav");
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        audioDriver = driver ? driver : "";
    }
    void TearDown() override {
        openGate();
        kitSoundClose();
        // An opener left behind (when a test failed) ends at the open gate.
        awaitTrue([] { return !kitSoundOpenerRunning(); }, 30);
        setenv("SDL_AUDIODRIVER", audioDriver.c_str(), 1);
        fs::remove_all(folder);
        std::lock_guard lock(gateLock);
        gateEntries = 0;
        gatePlace = GatePlace::beforeProbe;
    }

public:  // also for the tables of moments below
    std::string file(const char* name) const { return (folder / name).string(); }
    int load(const char* name) { return kitLoadSound(file(name).c_str(), 3, -1); }

    void openDevice() {
        kitSoundOpen();
        ASSERT_EQ(awaitSoundDevice(), KitSoundDevice::ready);
    }
    // Opened, and kept opening until openGate().
    void openDeviceAndHold(GatePlace place = GatePlace::beforeProbe) {
        shutGate(place);
        kitSoundOpen();
        ASSERT_EQ(kitSoundDevice(), KitSoundDevice::opening);
    }
    static void expectSilentPlay(int handle) {
        EXPECT_EQ(kitPlaySound(handle, kitPlayBackground, kitPlayFromStart), 0);
        EXPECT_EQ(kitSoundLastChannel(), -1);
    }

protected:
    fs::path folder;
    std::string audioDriver;
};

// Loading answers at once, whatever the device is doing meanwhile. A FIFO in place of
// a sound would hold an open that waits for a writer: nothing writes to this one.
TEST_F(SoundTest, FilesThatAreNoSoundGiveMinusOne) {
    const std::string fifo = file("fifo.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto releaseFifo = [&] {
        int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // a reader waiting sees its end
        if (writer >= 0) close(writer);
    };
    struct Moment {
        const char* name;
        std::function<void(SoundTest&)> reach;
        KitSoundDevice during;
    };
    const Moment moments[] = {
        {"not opened yet", [](SoundTest&) {}, KitSoundDevice::closed},
        {"device opening", [](SoundTest& test) { test.openDeviceAndHold(); }, KitSoundDevice::opening},
        {"device ready", [](SoundTest& test) { test.openDevice(); }, KitSoundDevice::ready},
        {"no device there",
         [](SoundTest&) {
             setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
             kitSoundOpen();
             ASSERT_EQ(awaitSoundDevice(), KitSoundDevice::absent);
         },
         KitSoundDevice::absent},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        moment.reach(*this);
        EXPECT_EQ(load("missing.wav"), -1);
        EXPECT_EQ(load("garbage.wav"), -1);
        EXPECT_EQ(load("empty.wav"), -1);
        EXPECT_EQ(kitLoadSound(folder.string().c_str(), 3, -1), -1);
        EXPECT_EQ(kitLoadSound("/dev/zero", 3, -1), -1);
        int fromFifo = 0;
        EXPECT_TRUE(returnsUnreleased([&] { fromFifo = load("fifo.wav"); }, releaseFifo, 10))
            << "loading the FIFO waited for a writer";
        EXPECT_EQ(fromFifo, -1);
        EXPECT_EQ(kitLoadSound(nullptr, 3, -1), -1);
        EXPECT_GE(load("tone.wav"), 0);
        EXPECT_EQ(kitSoundDevice(), moment.during);
        openGate();
        kitSoundClose();
    }
}

// A sound plays once the device is ready, whenever it was loaded: before the opening
// starts (as the game loads its sounds before its first frame), while the device opens,
// or once it is ready. Until then it is silent, and a play returns at once.
TEST_F(SoundTest, ASoundLoadedAtAnyMomentPlaysOnceTheDeviceIsReady) {
    struct Moment {
        const char* name;
        std::function<void(SoundTest&)> reach;
    };
    const Moment moments[] = {
        {"before the first opening", [](SoundTest&) {}},
        {"after a close, before the next opening", [](SoundTest& test) { test.openDevice(); kitSoundClose(); }},
        {"while the device opens", [](SoundTest& test) { test.openDeviceAndHold(); }},
        {"once the device is ready", [](SoundTest& test) { test.openDevice(); }},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        moment.reach(*this);
        bool ready = kitSoundDevice() == KitSoundDevice::ready;
        int tone = load("tone.wav");
        ASSERT_GE(tone, 0);
        EXPECT_EQ(load("garbage.wav"), -1);
        if (!ready) expectSilentPlay(tone);

        openGate();
        kitSoundOpen();  // does nothing once opening or ready
        ASSERT_EQ(awaitSoundDevice(), KitSoundDevice::ready);
        ASSERT_EQ(kitPlaySound(tone, kitPlayBackground, kitPlayFromStart), 0);
        EXPECT_GE(kitSoundLastChannel(), 0);
        EXPECT_TRUE(channelPlaying(kitSoundLastChannel()));
        kitSoundClose();
    }
}

TEST_F(SoundTest, AFourthPlayRestartsTheOldest) {
    openDevice();
    int tone = load("tone.wav");
    ASSERT_GE(tone, 0);

    std::vector<int> channels;
    for (int play = 0; play < 6; ++play) {
        ASSERT_EQ(kitPlaySound(tone, kitPlayBackground, kitPlayFromStart), 0);
        channels.push_back(kitSoundLastChannel());
    }
    // Three plays overlap on three channels; the fourth takes the first's place, the
    // fifth the second's, and so on.
    EXPECT_NE(channels[0], channels[1]);
    EXPECT_NE(channels[1], channels[2]);
    EXPECT_NE(channels[0], channels[2]);
    EXPECT_EQ(channels[3], channels[0]);
    EXPECT_EQ(channels[4], channels[1]);
    EXPECT_EQ(channels[5], channels[2]);
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(channelPlaying(channels[c])) << "channel " << channels[c];
}

TEST_F(SoundTest, SoundsDoNotTakeEachOthersChannels) {
    openDevice();
    int tone = load("tone.wav");
    int other = load("other.wav");
    ASSERT_GE(tone, 0);
    ASSERT_GE(other, 0);
    ASSERT_NE(tone, other);

    std::vector<int> toneChannels;
    for (int play = 0; play < 3; ++play) {
        kitPlaySound(tone, kitPlayBackground, kitPlayFromStart);
        toneChannels.push_back(kitSoundLastChannel());
    }
    for (int play = 0; play < 4; ++play) {
        kitPlaySound(other, kitPlayBackground, kitPlayFromStart);
        for (int taken : toneChannels) EXPECT_NE(kitSoundLastChannel(), taken);
    }
    for (int taken : toneChannels) EXPECT_TRUE(channelPlaying(taken));
}

TEST_F(SoundTest, BadHandlesPlayNothing) {
    openDevice();
    EXPECT_EQ(kitPlaySound(-1, kitPlayBackground, kitPlayFromStart), -1);
    EXPECT_EQ(kitSoundLastChannel(), -1);
    EXPECT_EQ(kitPlaySound(12345, kitPlayBackground, kitPlayFromStart), -1);
    EXPECT_EQ(kitSoundLastChannel(), -1);
}

TEST_F(SoundTest, WithADriverThatIsNotThereSoundsLoadAndPlaySilently) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    kitSoundOpen();
    // Whether the opening has failed yet or not, nothing waits for it.
    int tone = load("tone.wav");
    ASSERT_GE(tone, 0);
    EXPECT_EQ(load("garbage.wav"), -1);
    expectSilentPlay(tone);

    ASSERT_EQ(awaitSoundDevice(), KitSoundDevice::absent);
    expectSilentPlay(tone);
    int other = load("other.wav");
    ASSERT_GE(other, 0);
    expectSilentPlay(other);
}

TEST_F(SoundTest, SoundsLoadedWhileTheDeviceOpensPlayOnceItIsReady) {
    openDeviceAndHold();
    int tone = load("tone.wav");
    int other = kitLoadSound(file("other.wav").c_str(), 2, -1);
    ASSERT_GE(tone, 0);
    ASSERT_GE(other, 0);
    // Silent and at once: the opener waits at the gate until this thread opens it, so a
    // play that waited for the device would never come back.
    expectSilentPlay(tone);
    expectSilentPlay(other);
    EXPECT_EQ(kitSoundDevice(), KitSoundDevice::opening);

    openGate();
    ASSERT_EQ(awaitSoundDevice(), KitSoundDevice::ready);
    for (int channel = 0; channel < 5; ++channel)
        EXPECT_FALSE(channelPlaying(channel)) << "a silent play sounded late on " << channel;

    std::vector<int> channels;
    for (int handle : {tone, other, other, other}) {
        ASSERT_EQ(kitPlaySound(handle, kitPlayBackground, kitPlayFromStart), 0);
        ASSERT_GE(kitSoundLastChannel(), 0);
        EXPECT_TRUE(channelPlaying(kitSoundLastChannel()));
        channels.push_back(kitSoundLastChannel());
    }
    EXPECT_NE(channels[0], channels[1]);
    EXPECT_NE(channels[1], channels[2]);
    EXPECT_EQ(channels[3], channels[1]) << "two buffers: the third play restarts the first";

    // A sound loaded now gets channels of its own, beside those converted on the way.
    int late = load("tone.wav");
    ASSERT_GE(late, 0);
    ASSERT_EQ(kitPlaySound(late, kitPlayBackground, kitPlayFromStart), 0);
    for (int taken : channels) EXPECT_NE(kitSoundLastChannel(), taken);
}

TEST_F(SoundTest, HandlesEndWithTheDevice) {
    openDevice();
    int tone = load("tone.wav");
    ASSERT_GE(tone, 0);
    kitSoundClose();
    EXPECT_EQ(kitPlaySound(tone, kitPlayBackground, kitPlayFromStart), -1);
}

// A shutdown that comes before the device is ready ends the opening, leaves no handle
// behind, and a later opening works as the first.
TEST_F(SoundTest, ClosingWhileTheDeviceOpensEndsCleanly) {
    struct Moment {
        const char* name;
        std::function<void(SoundTest&)> reach;
    };
    const Moment moments[] = {
        {"at once", [](SoundTest&) { kitSoundOpen(); }},
        {"after loading", [](SoundTest& test) { kitSoundOpen(); test.load("tone.wav"); test.load("other.wav"); }},
        {"device probing, sounds waiting",
         [](SoundTest& test) { test.openDeviceAndHold(); test.load("tone.wav"); test.load("other.wav"); }},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        moment.reach(*this);
        openGate();  // the opener may be waiting at the gate
        kitSoundClose();
        EXPECT_EQ(kitSoundDevice(), KitSoundDevice::closed);
        EXPECT_EQ(kitPlaySound(0, kitPlayBackground, kitPlayFromStart), -1);

        openDevice();
        int tone = load("tone.wav");
        ASSERT_GE(tone, 0);
        ASSERT_EQ(kitPlaySound(tone, kitPlayBackground, kitPlayFromStart), 0);
        EXPECT_TRUE(channelPlaying(kitSoundLastChannel()));
        kitSoundClose();
    }
}

// A driver probe that hangs (a sound server that accepts and never answers) cannot be
// interrupted: a close leaves the opener behind at once. The next opening takes that
// opener up again while it still probes, or starts anew once it has ended; never two
// at once. Either way the sounds play once it gets through.
TEST_F(SoundTest, AClosingLeavesAHungProbeBehind) {
    struct Moment {
        const char* name;
        bool probeEndsWhileClosed;
        int openersThatProbed;
    };
    const Moment moments[] = {
        {"opened again while it probes", false, 1},
        {"opened again after it ended", true, 2},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        {
            std::lock_guard lock(gateLock);
            gateEntries = 0;
        }
        openDeviceAndHold();
        EXPECT_GE(load("tone.wav"), 0);
        ASSERT_TRUE(awaitGateEntries(1)) << "the opener never began its probe";

        // The gate stays shut unless the close waits for the probe: then the watchdog
        // opens it after 20 s, and the bound fails.
        EXPECT_TRUE(returnsUnreleased([] { kitSoundClose(); }, openGate, 20)) << "the close waited for the probe";
        EXPECT_EQ(kitSoundDevice(), KitSoundDevice::closed);
        EXPECT_TRUE(kitSoundOpenerRunning());
        EXPECT_EQ(kitPlaySound(0, kitPlayBackground, kitPlayFromStart), -1) << "a handle outlived its close";
        int loadedWhileClosed = load("other.wav");
        ASSERT_GE(loadedWhileClosed, 0);

        if (moment.probeEndsWhileClosed) {
            openGate();
            ASSERT_TRUE(awaitTrue([] { return !kitSoundOpenerRunning(); }, 30)) << "the opener left behind never ended";
            EXPECT_EQ(kitSoundDevice(), KitSoundDevice::closed) << "an opener left behind settled the device";
            openDevice();
        } else {
            kitSoundOpen();
            EXPECT_EQ(kitSoundDevice(), KitSoundDevice::opening);
            openGate();
            ASSERT_EQ(awaitSoundDevice(), KitSoundDevice::ready);
        }
        EXPECT_EQ(gateEntriesSoFar(), moment.openersThatProbed);
        EXPECT_FALSE(kitSoundOpenerRunning());
        int loadedWhenReady = load("tone.wav");
        for (int handle : {loadedWhileClosed, loadedWhenReady}) {
            ASSERT_EQ(kitPlaySound(handle, kitPlayBackground, kitPlayFromStart), 0);
            EXPECT_GE(kitSoundLastChannel(), 0);
            EXPECT_TRUE(channelPlaying(kitSoundLastChannel()));
        }
        kitSoundClose();
    }
}

// A file far larger than any sound (a sound's name on a huge file) is refused before
// anything is read or allocated for it; one within the bound loads and plays. The
// bound is on the file's size, so a WAV one sample over it is refused too. Nothing here
// times the load: the peak of the resident memory tells a read of the file.
TEST_F(SoundTest, AFileLargerThanAnySoundIsRefusedUnread) {
    const std::uintmax_t toneBytes = fs::file_size(folder / "tone.wav");
    const std::uintmax_t fourGiB = std::uintmax_t {4} << 30;
    struct Case {
        const char* name;
        std::uintmax_t bytes;
        bool wav;  // a WAV of that size; else tone.wav made that long, sparse
        bool loads;
    };
    const Case cases[] = {
        {"a WAV as large as allowed", kitLargestSoundFileBytes, true, true},
        {"a WAV one sample larger", kitLargestSoundFileBytes + 2, true, false},
        // Its size cut to an int would be the tone's own: then it would read as the tone.
        {"4 GiB after a WAV's end, sparse", fourGiB + toneBytes, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const fs::path path = folder / "large.wav";
        if (test.wav) {
            writeWavSamples(path, static_cast<std::size_t>((test.bytes - 44) / 2));
        } else {
            fs::copy_file(folder / "tone.wav", path, fs::copy_options::overwrite_existing);
            int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(ftruncate(fd, static_cast<off_t>(test.bytes)), 0);
            close(fd);
        }
        ASSERT_EQ(fs::file_size(path), test.bytes);

        long before = peakResidentKiB();
        int handle = load("large.wav");
        long grownKiB = peakResidentKiB() - before;
        EXPECT_EQ(handle >= 0, test.loads) << "handle " << handle;
        // Loading reads the file and checks it reads as a WAV: a few times its size at most.
        EXPECT_LT(grownKiB, 256 * 1024) << "the peak resident memory grew by " << grownKiB << " KiB";
        if (test.loads && handle >= 0) {
            openDevice();
            ASSERT_EQ(kitPlaySound(handle, kitPlayBackground, kitPlayFromStart), 0);
            EXPECT_TRUE(channelPlaying(kitSoundLastChannel()));
            kitSoundClose();
        }
        fs::remove(path);
    }
}

// SDL_Quit would race the opener's calls into SDL: while a close has left one out, the
// kit calls none, whether it ends the window or fails to open one after such a close.
TEST_F(SoundTest, SdlStaysUpForAnOpenerLeftOut) {
    struct Moment {
        const char* name;
        std::function<void()> act;
    };
    const Moment moments[] = {
        {"kitShutdown", [] { kitShutdown(); }},
        {"a kitInit that fails after a close",
         [this] {
             kitSoundClose();
             // Its single-instance lock in the test's folder, away from other programs'.
             const char* runtime = std::getenv("XDG_RUNTIME_DIR");
             std::string runtimeBefore = runtime ? runtime : "";
             setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
             setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
             testing::internal::CaptureStderr();
             int result = kitInit();
             std::string said = testing::internal::GetCapturedStderr();
             unsetenv("SDL_VIDEODRIVER");
             if (runtime) setenv("XDG_RUNTIME_DIR", runtimeBefore.c_str(), 1);
             else unsetenv("XDG_RUNTIME_DIR");
             EXPECT_EQ(result, -1);
             EXPECT_NE(said.find("cannot open a display"), std::string::npos) << said;
         }},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        sdlQuitsWithOpenerOut = 0;
        {
            std::lock_guard lock(gateLock);
            gateEntries = 0;
        }
        openDeviceAndHold();
        ASSERT_TRUE(awaitGateEntries(1)) << "the opener never began its probe";
        EXPECT_TRUE(returnsUnreleased(moment.act, openGate, 20)) << "it waited for the probe";
        EXPECT_EQ(sdlQuitsWithOpenerOut, 0);
        openGate();
        ASSERT_TRUE(awaitTrue([] { return !kitSoundOpenerRunning(); }, 30)) << "the opener left behind never ended";
        kitSoundClose();
    }
}

// An opener that a close left out may still be in SDL, or, once it ends, have left the
// device open with SDL's audio thread mixing: the program's end then runs neither the
// exit handlers registered before the opener started nor the statics' destructors, and
// keeps the exit status; whether the opener has ended by then or not. (Such a handler
// here turns a normal exit into status 93.)
TEST_F(SoundTest, AnOpenerLeftOutEndsTheProgramAtOnceWithItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Moment {
        const char* name;
        GatePlace held;
        bool endsBeforeTheExit;
    };
    const Moment moments[] = {
        {"still in its probe", GatePlace::beforeProbe, false},
        {"ended since, with the device it opened", GatePlace::afterDeviceOpens, true},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        auto leaveOutAndExit = [&] {
            std::atexit([] { std::_Exit(93); });
            openDeviceAndHold(moment.held);
            if (!awaitGateEntries(1)) std::_Exit(90);
            kitSoundClose();
            if (!kitSoundOpenerRunning()) std::_Exit(91);  // not left out after all
            if (moment.endsBeforeTheExit) {
                openGate();
                if (!awaitTrue([] { return !kitSoundOpenerRunning(); }, 30)) std::_Exit(92);
            }
            fs::remove_all(folder);  // this process's own; no TearDown runs here
            std::exit(7);
        };
        EXPECT_EXIT(leaveOutAndExit(), testing::ExitedWithCode(7), "");
    }
}

}  // namespace
