#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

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
    }
    void TearDown() override {
        kitSoundClose();
        fs::remove_all(folder);
    }
    std::string file(const char* name) const { return (folder / name).string(); }

    fs::path folder;
};

TEST_F(SoundTest, FilesThatAreNoSoundGiveMinusOne) {
    ASSERT_TRUE(kitSoundOpen());
    EXPECT_EQ(kitLoadSound(file("missing.wav").c_str(), 3, -1), -1);
    EXPECT_EQ(kitLoadSound(file("garbage.wav").c_str(), 3, -1), -1);
    EXPECT_EQ(kitLoadSound(file("empty.wav").c_str(), 3, -1), -1);
    EXPECT_EQ(kitLoadSound(folder.string().c_str(), 3, -1), -1);
    EXPECT_EQ(kitLoadSound(nullptr, 3, -1), -1);
    EXPECT_GE(kitLoadSound(file("tone.wav").c_str(), 3, -1), 0);
}

TEST_F(SoundTest, AFourthPlayRestartsTheOldest) {
    ASSERT_TRUE(kitSoundOpen());
    int tone = kitLoadSound(file("tone.wav").c_str(), 3, -1);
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
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(Mix_Playing(channels[c])) << "channel " << channels[c];
}

TEST_F(SoundTest, SoundsDoNotTakeEachOthersChannels) {
    ASSERT_TRUE(kitSoundOpen());
    int tone = kitLoadSound(file("tone.wav").c_str(), 3, -1);
    int other = kitLoadSound(file("other.wav").c_str(), 3, -1);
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
    for (int taken : toneChannels) EXPECT_TRUE(Mix_Playing(taken));
}

TEST_F(SoundTest, BadHandlesPlayNothing) {
    ASSERT_TRUE(kitSoundOpen());
    EXPECT_EQ(kitPlaySound(-1, kitPlayBackground, kitPlayFromStart), -1);
    EXPECT_EQ(kitSoundLastChannel(), -1);
    EXPECT_EQ(kitPlaySound(12345, kitPlayBackground, kitPlayFromStart), -1);
    EXPECT_EQ(kitSoundLastChannel(), -1);
}

TEST_F(SoundTest, WithoutAnAudioDeviceSoundsLoadAndPlaySilently) {
    // No kitSoundOpen: the state of a machine where no device opened.
    int tone = kitLoadSound(file("tone.wav").c_str(), 3, -1);
    EXPECT_GE(tone, 0);
    EXPECT_EQ(kitLoadSound(file("garbage.wav").c_str(), 3, -1), -1);
    EXPECT_EQ(kitPlaySound(tone, kitPlayBackground, kitPlayFromStart), 0);
    EXPECT_EQ(kitSoundLastChannel(), -1);
}

TEST_F(SoundTest, HandlesEndWithTheDevice) {
    ASSERT_TRUE(kitSoundOpen());
    int tone = kitLoadSound(file("tone.wav").c_str(), 3, -1);
    ASSERT_GE(tone, 0);
    kitSoundClose();
    EXPECT_EQ(kitPlaySound(tone, kitPlayBackground, kitPlayFromStart), -1);
}

}  // namespace
