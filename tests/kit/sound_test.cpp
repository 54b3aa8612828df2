#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "sound_device.h"

namespace {

// A gate in front of SDL's audio start-up: while it is shut, the kit's opener waits
// there and the device stays `opening` for as long as a test needs.
std::mutex gateLock;
std::condition_variable gateMoved;
bool gateShut = false;

void shutGate() {
    std::lock_guard lock(gateLock);
    gateShut = true;
}

void openGate() {
    {
        std::lock_guard lock(gateLock);
        gateShut = false;
    }
    gateMoved.notify_all();
}

}  // namespace

// Defined here, ahead of SDL's, and passed on once the gate is open.
extern "C" int SDL_InitSubSystem(Uint32 flags) {
    static auto next = reinterpret_cast<int (*)(Uint32)>(dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
    if (flags & SDL_INIT_AUDIO) {
        std::unique_lock lock(gateLock);
        gateMoved.wait(lock, [] { return !gateShut; });
    }
    return next(flags);
}

namespace {

namespace fs = std::filesystem;

// A mono 16-bit WAV of a quiet tone, long enough to still play while a test looks.
void writeWav(const fs::path& path, double seconds) {
    const std::uint32_t rate = 44100;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * rate));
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
        setenv("SDL_AUDIODRIVER", audioDriver.c_str(), 1);
        fs::remove_all(folder);
    }

public:  // also for the tables of moments below
    std::string file(const char* name) const { return (folder / name).string(); }
    int load(const char* name) { return kitLoadSound(file(name).c_str(), 3, -1); }

    void openDevice() {
        kitSoundOpen();
        ASSERT_EQ(awaitSoundDevice(), KitSoundDevice::ready);
    }
    // Opened, and kept opening until openGate().
    void openDeviceAndHold() {
        shutGate();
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

// Loading answers at once, whatever the device is doing meanwhile.
TEST_F(SoundTest, FilesThatAreNoSoundGiveMinusOne) {
    struct Moment {
        const char* name;
        std::function<void(SoundTest&)> reach;
        KitSoundDevice during;
    };
    const Moment moments[] = {
        {"no device", [](SoundTest&) {}, KitSoundDevice::closed},
        {"device opening", [](SoundTest& test) { test.openDeviceAndHold(); }, KitSoundDevice::opening},
        {"device ready", [](SoundTest& test) { test.openDevice(); }, KitSoundDevice::ready},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        moment.reach(*this);
        EXPECT_EQ(load("missing.wav"), -1);
        EXPECT_EQ(load("garbage.wav"), -1);
        EXPECT_EQ(load("empty.wav"), -1);
        EXPECT_EQ(kitLoadSound(folder.string().c_str(), 3, -1), -1);
        EXPECT_EQ(kitLoadSound(nullptr, 3, -1), -1);
        EXPECT_GE(load("tone.wav"), 0);
        EXPECT_EQ(kitSoundDevice(), moment.during);
        openGate();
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

TEST_F(SoundTest, WithoutAnAudioDeviceSoundsLoadAndPlaySilently) {
    // No kitSoundOpen: the state of a machine where no device opened.
    int tone = load("tone.wav");
    EXPECT_GE(tone, 0);
    EXPECT_EQ(load("garbage.wav"), -1);
    expectSilentPlay(tone);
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

}  // namespace
