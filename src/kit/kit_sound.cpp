// Sounds on SDL2_mixer. Each loaded sound owns as many mixer channels as it may have
// overlapping plays; a play takes a free one of them, else restarts the oldest.
//
// The device opens on a thread of its own, so that the first frame never waits for the
// audio drivers to be probed, and SDL2_mixer is loaded there with dlopen, so that neither
// it nor the many libraries it pulls in stand between the program's start and main().
//
// Who touches what:
// - the game thread alone: the size of `sounds` (it alone appends), `lastChannel`,
//   `playsStarted`;
// - the opener thread, from kitSoundOpen until it has published `ready` or ended: the
//   mixer (open, channels, converting sounds), `channelPlayOrder`, `deviceOpened`, and
//   the entries of `sounds` (under `tableLock`, as the game thread may append meanwhile);
// - the game thread, once `ready` is published or the opener is joined: all of it.
// Before `ready` the game thread never calls into the mixer, so no play can take a
// channel the opener is still making.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

constexpr int mostBuffersPerSound = 16;

struct Sound {
    Mix_Chunk* chunk;    // null: plays silently (no device, or not converted)
    int firstChannel;
    int channelCount;
    std::vector<Uint8> waiting;  // the WAV file loaded while the device was opening, not yet converted
};

// The few SDL2_mixer functions the kit uses, resolved from the library at run time.
struct Mixer {
    decltype(&Mix_OpenAudio) openAudio;
    decltype(&Mix_CloseAudio) closeAudio;
    decltype(&Mix_AllocateChannels) allocateChannels;
    decltype(&Mix_LoadWAV_RW) loadWavRw;
    decltype(&Mix_FreeChunk) freeChunk;
    decltype(&Mix_PlayChannelTimed) playChannelTimed;
    decltype(&Mix_HaltChannel) haltChannel;
    decltype(&Mix_Playing) playing;
};

Mixer mixer {};
bool mixerLoaded = false;   // once loaded the library stays: its dependencies dislike unloading

std::vector<Sound> sounds;
std::vector<unsigned long long> channelPlayOrder;  // per channel: when its play started
unsigned long long playsStarted = 0;
int lastChannel = -1;

// An SDL thread rather than a std::thread: SDL frees what it keeps per thread (its error
// text) only for threads of its own making.
SDL_Thread* opener = nullptr;
bool deviceOpened = false;   // the mixer's device is open and the audio subsystem up

// Guards the entries of `sounds` while the device opens, and `stopOpening`.
std::mutex tableLock;
std::atomic<KitSoundDevice> device {KitSoundDevice::closed};
bool stopOpening = false;

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool loadMixer() {
    if (mixerLoaded) return true;
    void* library = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    Mixer found {};
    if (!resolve(library, "Mix_OpenAudio", found.openAudio) ||
        !resolve(library, "Mix_CloseAudio", found.closeAudio) ||
        !resolve(library, "Mix_AllocateChannels", found.allocateChannels) ||
        !resolve(library, "Mix_LoadWAV_RW", found.loadWavRw) ||
        !resolve(library, "Mix_FreeChunk", found.freeChunk) ||
        !resolve(library, "Mix_PlayChannelTimed", found.playChannelTimed) ||
        !resolve(library, "Mix_HaltChannel", found.haltChannel) ||
        !resolve(library, "Mix_Playing", found.playing)) {
        dlclose(library);
        return false;
    }
    mixer = found;
    mixerLoaded = true;
    return true;
}

// libasound reports to stderr every card it fails to find while SDL probes a machine
// without one; the game runs silent there, as meant. Its reports are muted only while
// this thread probes. (An SDL that loads libasound only on demand finds it not loaded
// yet here: its reports then stay as they are.)
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

AlsaSetErrorHandler alsaErrorSetter() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa) return nullptr;
    auto setter = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    dlclose(alsa);  // only drops the reference taken above: SDL keeps the library loaded
    return setter;
}

bool openMixerDevice() {
    AlsaSetErrorHandler setAlsaErrorHandler = alsaErrorSetter();
    if (setAlsaErrorHandler) setAlsaErrorHandler(ignoreAlsaError);
    bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (opened && mixer.openAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        opened = false;
    }
    if (setAlsaErrorHandler) setAlsaErrorHandler(nullptr);  // libasound's own again
    if (!opened) return false;
    mixer.allocateChannels(0);  // every channel belongs to one sound, made as sounds load
    return true;
}

// The sound as the device plays it, with channels of its own; null when the mixer
// cannot read it or no channels are left. Takes `source` over.
Mix_Chunk* makePlayable(SDL_RWops* source, int channels, int& firstChannel) {
    if (!source) return nullptr;
    Mix_Chunk* chunk = mixer.loadWavRw(source, 1);
    if (!chunk) return nullptr;
    int first = static_cast<int>(channelPlayOrder.size());
    if (mixer.allocateChannels(first + channels) != first + channels) {
        mixer.freeChunk(chunk);
        return nullptr;
    }
    channelPlayOrder.resize(first + channels, 0);
    firstChannel = first;
    return chunk;
}

void settle(KitSoundDevice outcome) { device.store(outcome, std::memory_order_release); }

bool openingStopped() {
    std::lock_guard lock(tableLock);
    return stopOpening;
}

// The opener thread: loads the mixer, opens the device, converts each sound loaded so
// far, and publishes `ready` once none is left waiting.
int openDevice(void*) {
    if (!loadMixer() || openingStopped() || !openMixerDevice()) {
        std::lock_guard lock(tableLock);
        for (Sound& sound : sounds) sound.waiting = {};  // silent for good
        settle(KitSoundDevice::absent);
        return 0;
    }
    deviceOpened = true;
    std::unique_lock lock(tableLock);
    for (;;) {
        if (stopOpening) return 0;  // kitSoundClose closes the device
        auto waiting = std::find_if(sounds.begin(), sounds.end(),
                                    [](const Sound& sound) { return !sound.waiting.empty(); });
        if (waiting == sounds.end()) break;
        std::size_t index = static_cast<std::size_t>(waiting - sounds.begin());
        std::vector<Uint8> wav = std::move(waiting->waiting);
        int channels = waiting->channelCount;
        lock.unlock();  // converting takes a while: loads go on meanwhile
        int first = -1;
        Mix_Chunk* chunk = makePlayable(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), channels, first);
        lock.lock();
        sounds[index].chunk = chunk;
        sounds[index].firstChannel = first;
    }
    settle(KitSoundDevice::ready);
    return 0;
}

// The whole file, when it is a regular file that SDL reads as a WAV; else nothing.
std::vector<Uint8> readWav(const char* fileName) {
    std::vector<Uint8> bytes;
    int fd = open(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            ssize_t count = read(fd, bytes.data() + got, bytes.size() - got);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            got += static_cast<std::size_t>(count);
        }
        bytes.resize(got);
    }
    close(fd);
    SDL_AudioSpec spec;
    Uint8* samples = nullptr;
    Uint32 length = 0;
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (bytes.empty() || !source || !SDL_LoadWAV_RW(source, 1, &spec, &samples, &length)) return {};
    SDL_FreeWAV(samples);
    return bytes;
}

}  // namespace

void kitSoundOpen() {
    if (opener || device.load() != KitSoundDevice::closed) return;
    device.store(KitSoundDevice::opening);
    opener = SDL_CreateThread(openDevice, "kit audio", nullptr);
    if (!opener) device.store(KitSoundDevice::absent);
}

void kitSoundClose() {
    if (opener) {
        {
            std::lock_guard lock(tableLock);
            stopOpening = true;
        }
        SDL_WaitThread(opener, nullptr);  // at worst after the driver probe under way
        opener = nullptr;
    }
    stopOpening = false;
    if (deviceOpened) mixer.haltChannel(-1);
    for (const Sound& sound : sounds)
        if (sound.chunk) mixer.freeChunk(sound.chunk);
    sounds.clear();
    channelPlayOrder.clear();
    lastChannel = -1;
    if (deviceOpened) {
        mixer.closeAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        deviceOpened = false;
    }
    std::lock_guard lock(tableLock);
    settle(KitSoundDevice::closed);
}

KitSoundDevice kitSoundDevice() { return device.load(std::memory_order_acquire); }

int kitSoundLastChannel() { return lastChannel; }

int kitLoadSound(const char* fileName, int bufferCount, int) {
    if (!fileName) return -1;
    int channels = std::clamp(bufferCount, 1, mostBuffersPerSound);
    std::vector<Uint8> wav;
    if (kitSoundDevice() != KitSoundDevice::ready) {
        wav = readWav(fileName);
        if (wav.empty()) return -1;
        std::lock_guard lock(tableLock);
        KitSoundDevice now = device.load();
        if (now != KitSoundDevice::ready) {
            // While opening, the opener converts it; without a device it stays silent.
            if (now != KitSoundDevice::opening) wav = {};
            sounds.push_back({nullptr, -1, channels, std::move(wav)});
            return static_cast<int>(sounds.size()) - 1;
        }
    }
    // The device is ready and the opener done: all of it belongs to this thread now.
    SDL_RWops* source = wav.empty() ? SDL_RWFromFile(fileName, "rb")
                                    : SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    int first = -1;
    Mix_Chunk* chunk = makePlayable(source, channels, first);
    if (!chunk) return -1;
    sounds.push_back({chunk, first, channels, {}});
    return static_cast<int>(sounds.size()) - 1;
}

int kitPlaySound(int handle, int, int) {
    lastChannel = -1;
    if (handle < 0 || handle >= static_cast<int>(sounds.size())) return -1;
    if (kitSoundDevice() != KitSoundDevice::ready) return 0;  // silent until the device is
    const Sound& sound = sounds[handle];
    if (!sound.chunk) return 0;

    // The plays are told apart by the order they started in: the mixer's own clock has
    // only millisecond steps, and quick plays share a step.
    int channel = -1;
    for (int c = sound.firstChannel; c < sound.firstChannel + sound.channelCount; ++c) {
        if (!mixer.playing(c)) {
            channel = c;
            break;
        }
        if (channel < 0 || channelPlayOrder[c] < channelPlayOrder[channel]) channel = c;
    }
    mixer.haltChannel(channel);
    if (mixer.playChannelTimed(channel, sound.chunk, 0, -1) < 0) return -1;
    channelPlayOrder[channel] = ++playsStarted;
    lastChannel = channel;
    return 0;
}
