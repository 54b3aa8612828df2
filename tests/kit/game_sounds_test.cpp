// The seven sounds shipped in sounds/: what the game loads, in the form they promise.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "sound_device.h"

namespace {

namespace fs = std::filesystem;

// The sounds folder is found by going up three directory levels from this source file's path as
// the compiler recorded it, so the test does not depend on the directory it runs from.
const fs::path soundsFolder = fs::path(__FILE__).parent_path().parent_path().parent_path() / "sounds";

// One row per shipped sound: its file name without ".wav", and the length in seconds that it must
// stay under.
struct GameSound {
    const char* name;
    double longestSeconds;
};

class GameSoundTest : public testing::TestWithParam<GameSound> {};

TEST_P(GameSoundTest, IsShortQuietAtBothEndsAndLoads) {
    std::string path = (soundsFolder / (std::string(GetParam().name) + ".wav")).string();
    SDL_AudioSpec spec;
    Uint8* bytes = nullptr;
    Uint32 length = 0;
    // SDL_LoadWAV fails for a missing or unreadable file; the ASSERT ends the test there, before
    // the checks below read bytes.
    ASSERT_TRUE(SDL_LoadWAV(path.c_str(), &spec, &bytes, &length)) << path << ": " << SDL_GetError();
    EXPECT_EQ(spec.freq, 44100);
    EXPECT_EQ(spec.format, AUDIO_S16LSB);
    EXPECT_EQ(spec.channels, 1);
    const Sint16* samples = reinterpret_cast<const Sint16*>(bytes);
    // length counts bytes, and a mono 16-bit sample takes two of them. For example, 22050 bytes
    // give 11025 samples, which is 0.25 s at 44100 Hz and passes a 0.5 s bound.
    std::size_t count = length / 2;
    ASSERT_GT(count, 0u);
    EXPECT_LT(count / 44100.0, GetParam().longestSeconds);
    // Starting and ending at silence is what keeps a sound from clicking.
    EXPECT_LE(std::abs(samples[0]), 64);
    // count was asserted positive above, so count - 1 is a valid index.
    EXPECT_LE(std::abs(samples[count - 1]), 64);
    int loudest = 0;
    // The sample is widened to int before std::abs. A sample of -32768 then gives 32768, which
    // fails the clipping bound below rather than overflowing.
    for (std::size_t i = 0; i < count; ++i) loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
    EXPECT_GT(loudest, 3000);    // audible
    EXPECT_LT(loudest, 32767);   // not clipped
    // This copy was only for inspection. The kit loads the file again below, on its own.
    SDL_FreeWAV(bytes);

    // Loaded as the game loads it: before its first frame, so before the device opens.
    int sound = kitLoadSound(path.c_str(), 3, -1);
    // A negative handle means the kit refused the file.
    EXPECT_GE(sound, 0);
    kitSoundOpen();
    // awaitSoundDevice polls for up to 30 s while the device is opening. ASSERT stops here when it
    // ends absent, since playing would then prove nothing.
    ASSERT_EQ(awaitSoundDevice(), KitSoundDevice::ready);
    EXPECT_EQ(kitPlaySound(sound, kitPlayBackground, kitPlayFromStart), 0);
    EXPECT_GE(kitSoundLastChannel(), 0) << "converted for the device";
    EXPECT_TRUE(channelPlaying(kitSoundLastChannel()));
    // Closing lets each parameter's run start again from a closed device.
    kitSoundClose();
}

// Each case is named after its sound, for example Sounds/GameSoundTest.judgeend. Only judgeend is
// allowed up to 1.5 s.
INSTANTIATE_TEST_SUITE_P(Sounds, GameSoundTest,
                         testing::Values(GameSound {"pressbutton", 0.5}, GameSound {"count", 0.5},
                                         GameSound {"start", 0.5}, GameSound {"sute", 0.5},
                                         GameSound {"ac", 0.5}, GameSound {"wa", 0.5},
                                         GameSound {"judgeend", 1.5}),
                         [](const testing::TestParamInfo<GameSound>& info) { return std::string(info.param.name); });

// std::system returns the shell's status, so any nonzero exit fails the test. That includes the
// generator reporting a difference and python3 not being found.
TEST(GameSounds, AreWhatTheirGeneratorMakes) {
    std::string command = "python3 '" + (soundsFolder / "generate.py").string() + "' --check";
    EXPECT_EQ(std::system(command.c_str()), 0) << "run sounds/generate.py and commit its output";
}

}  // namespace
