// Sounds on SDL2_mixer. Each loaded sound owns as many mixer channels as it may have
// overlapping plays; a play takes a free one of them, else restarts the oldest.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

constexpr int mostBuffersPerSound = 16;

struct Sound {
    Mix_Chunk* chunk;   // null: loaded without an audio device, plays silently
    int firstChannel;
    int channelCount;
};

std::vector<Sound> sounds;
std::vector<unsigned long long> channelPlayOrder;  // per channel: when its play started
unsigned long long playsStarted = 0;
bool audioOpen = false;
int lastChannel = -1;

// Checks that a file is a WAV SDL can read, without a device to convert it for.
bool isReadableWav(const char* fileName) {
    SDL_AudioSpec spec;
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(fileName, &spec, &samples, &length)) return false;
    SDL_FreeWAV(samples);
    return true;
}

}  // namespace

bool kitSoundOpen() {
    if (audioOpen) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(0);  // every channel belongs to one sound, made as sounds load
    channelPlayOrder.clear();
    audioOpen = true;
    return true;
}

void kitSoundClose() {
    if (audioOpen) Mix_HaltChannel(-1);
    for (const Sound& sound : sounds)
        if (sound.chunk) Mix_FreeChunk(sound.chunk);
    sounds.clear();
    channelPlayOrder.clear();
    lastChannel = -1;
    if (!audioOpen) return;
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioOpen = false;
}

int kitSoundLastChannel() { return lastChannel; }

int kitLoadSound(const char* fileName, int bufferCount, int) {
    if (!fileName) return -1;
    int channels = std::clamp(bufferCount, 1, mostBuffersPerSound);
    if (!audioOpen) {
        if (!isReadableWav(fileName)) return -1;
        sounds.push_back({nullptr, -1, channels});
        return static_cast<int>(sounds.size()) - 1;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(fileName);
    if (!chunk) return -1;
    int first = static_cast<int>(channelPlayOrder.size());
    if (Mix_AllocateChannels(first + channels) != first + channels) {
        Mix_FreeChunk(chunk);
        return -1;
    }
    channelPlayOrder.resize(first + channels, 0);
    sounds.push_back({chunk, first, channels});
    return static_cast<int>(sounds.size()) - 1;
}

int kitPlaySound(int handle, int, int) {
    lastChannel = -1;
    if (handle < 0 || handle >= static_cast<int>(sounds.size())) return -1;
    const Sound& sound = sounds[handle];
    if (!sound.chunk) return 0;

    // The plays are told apart by the order they started in: the mixer's own clock has
    // only millisecond steps, and quick plays share a step.
    int channel = -1;
    for (int c = sound.firstChannel; c < sound.firstChannel + sound.channelCount; ++c) {
        if (!Mix_Playing(c)) {
            channel = c;
            break;
        }
        if (channel < 0 || channelPlayOrder[c] < channelPlayOrder[channel]) channel = c;
    }
    Mix_HaltChannel(channel);
    if (Mix_PlayChannel(channel, sound.chunk, 0) < 0) return -1;
    channelPlayOrder[channel] = ++playsStarted;
    lastChannel = channel;
    return 0;
}
