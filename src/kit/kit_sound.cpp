// Sounds on SDL2_mixer. Each loaded sound owns as many mixer channels as it may have
// overlapping plays; a play takes a free one of them, else restarts the oldest.
//
// The device opens on a thread of its own, so that the first frame never waits for the
// audio drivers to be probed, and SDL2_mixer is loaded there with dlopen, so that neither
// it nor the many libraries it pulls in stand between the program's start and main().
// Sounds load at any time: until the device is ready their WAV files wait, read, and the
// opener converts them once it has opened the device.
//
// The driver probe can hang (a sound server that accepts and never answers holds SDL's
// pulse driver for half a minute) and cannot be interrupted. So kitSoundClose waits for
// the opener only briefly and then leaves it behind; a later kitSoundOpen takes that one
// up again rather than start a second one beside it in SDL. Whatever the opener may
// still touch lives in a SoundState that is never destroyed, and at exit, while an
// opener runs, the process ends before anything else is destroyed (endWhileOpenerRuns).
//
// Who touches what:
// - the game thread alone: `lastChannel`, `playsStarted`, `opener`;
// - under `tableLock`, either thread: `sounds` (the game thread alone appends and
//   clears), `stopOpening`, `closes`, `orphans`, `openerRunning`, `device`;
// - the opener thread while `openerRunning`, else the game thread: the mixer (open,
//   channels, converting sounds), `channelPlayOrder`, `audioUp`, `deviceOpened`.
// Before `ready` the game thread never calls into the mixer, so no play can take a
// channel the opener is still making; `ready` is published by the opener's last step.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

constexpr int mostBuffersPerSound = 16;

// How long kitSoundClose waits for the opener to end before leaving it behind: enough
// for a probe or a conversion under way on a busy machine, short enough that a close
// still ends the program at once.
constexpr std::chrono::milliseconds openerWait {200};

struct Sound {
    Mix_Chunk* chunk;    // null: plays silently (no device, or not converted)
    int firstChannel;
    int channelCount;
    std::vector<Uint8> waiting;  // the WAV file loaded before the device was ready, not yet converted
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

// Everything the opener thread touches (see the top of this file for who owns what).
struct SoundState {
    std::mutex tableLock;
    std::vector<Sound> sounds;
    bool stopOpening = false;      // kitSoundClose no longer waits for the opener's work
    unsigned closes = 0;           // kitSoundClose calls so far: a conversion begun before
                                   // one is for a sound that is gone
    std::vector<Mix_Chunk*> orphans;  // made for sounds that are gone; freed once no opener runs
    std::atomic<bool> openerRunning {false};
    std::atomic<KitSoundDevice> device {KitSoundDevice::closed};

    Mixer mixer {};
    bool mixerLoaded = false;   // once loaded the library stays: its dependencies dislike unloading
    std::vector<unsigned long long> channelPlayOrder;  // per channel: when its play started
    bool audioUp = false;       // SDL's audio subsystem is initialised
    bool deviceOpened = false;  // the mixer's device is open
    bool exitGuarded = false;   // endWhileOpenerRuns is registered
};

// Never destroyed: an opener left in a hung probe may come back while the program ends.
SoundState& soundState() {
    static SoundState& state = *new SoundState;
    return state;
}

unsigned long long playsStarted = 0;
int lastChannel = -1;

// An SDL thread rather than a std::thread: SDL frees what it keeps per thread (its error
// text) only for threads of its own making. Null once joined or left behind.
SDL_Thread* opener = nullptr;

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool loadMixer(SoundState& state) {
    if (state.mixerLoaded) return true;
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
    state.mixer = found;
    state.mixerLoaded = true;
    return true;
}

// libasound reports to stderr every card it fails to find while SDL probes a machine
// without one, and again when the mixer opens the default device there; the game runs
// silent there, as meant. Its reports are muted only while this thread probes and opens.
// (An SDL that loads libasound only on demand finds it not loaded yet here: its reports
// then stay as they are.)
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct QuietAlsa {
    AlsaSetErrorHandler setHandler = nullptr;

    QuietAlsa() {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
        if (!alsa) return;
        setHandler = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        dlclose(alsa);  // only drops the reference taken above: SDL keeps the library loaded
        if (setHandler) setHandler(ignoreAlsaError);
    }
    ~QuietAlsa() {
        if (setHandler) setHandler(nullptr);  // libasound's own again
    }
};

// The driver probe: the step that may hang.
bool startAudio(SoundState& state) {
    QuietAlsa quiet;
    state.audioUp = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return state.audioUp;
}

bool openMixerDevice(SoundState& state) {
    QuietAlsa quiet;
    state.deviceOpened = state.mixer.openAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    if (state.deviceOpened) state.mixer.allocateChannels(0);  // every channel belongs to one sound, made as sounds load
    return state.deviceOpened;
}

// The sound as the device plays it, with channels of its own; null when the mixer
// cannot read it or no channels are left. Takes `source` over.
Mix_Chunk* makePlayable(SoundState& state, SDL_RWops* source, int channels, int& firstChannel) {
    if (!source) return nullptr;
    Mix_Chunk* chunk = state.mixer.loadWavRw(source, 1);
    if (!chunk) return nullptr;
    int first = static_cast<int>(state.channelPlayOrder.size());
    if (state.mixer.allocateChannels(first + channels) != first + channels) {
        state.mixer.freeChunk(chunk);
        return nullptr;
    }
    state.channelPlayOrder.resize(first + channels, 0);
    firstChannel = first;
    return chunk;
}

void settle(SoundState& state, KitSoundDevice outcome) { state.device.store(outcome, std::memory_order_release); }

// The game thread, with no opener running: closes what the openers opened and frees
// every chunk made for sounds that are gone.
void releaseDevice(SoundState& state) {
    if (state.deviceOpened) state.mixer.haltChannel(-1);
    for (Mix_Chunk* chunk : state.orphans) state.mixer.freeChunk(chunk);
    state.orphans.clear();
    state.channelPlayOrder.clear();
    if (state.deviceOpened) state.mixer.closeAudio();
    if (state.audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    state.deviceOpened = false;
    state.audioUp = false;
}

// Under tableLock: converts the sounds waiting, one at a time with the lock let go, and
// publishes `ready` once none is left. Returns early when the opener is no longer wanted.
void convertWaitingSounds(SoundState& state, std::unique_lock<std::mutex>& lock) {
    for (;;) {
        if (state.stopOpening) return;
        auto waiting = std::find_if(state.sounds.begin(), state.sounds.end(),
                                    [](const Sound& sound) { return !sound.waiting.empty(); });
        if (waiting == state.sounds.end()) break;
        std::size_t index = static_cast<std::size_t>(waiting - state.sounds.begin());
        std::vector<Uint8> wav = std::move(waiting->waiting);
        int channels = waiting->channelCount;
        unsigned closes = state.closes;
        lock.unlock();  // converting takes a while: loads go on meanwhile
        int first = -1;
        Mix_Chunk* chunk =
            makePlayable(state, SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), channels, first);
        lock.lock();
        if (state.closes != closes) {  // its sound went with a close meanwhile
            if (chunk) state.orphans.push_back(chunk);
            continue;
        }
        state.sounds[index].chunk = chunk;
        state.sounds[index].firstChannel = first;
    }
    settle(state, KitSoundDevice::ready);
}

// The opener thread: loads the mixer, probes the drivers, opens the device and converts
// the sounds loaded so far. After each step, before anything else, it asks whether it
// is still wanted: a close may have left it behind, the program may be ending, and then
// it ends at once, leaving what it opened to the game thread (releaseDevice).
int openDevice(void*) {
    SoundState& state = soundState();
    using Step = bool (*)(SoundState&);
    for (Step step : {Step(loadMixer), Step(startAudio), Step(openMixerDevice)}) {
        bool done = step(state);
        std::lock_guard lock(state.tableLock);
        if (state.stopOpening || !done) {
            if (!state.stopOpening) {
                for (Sound& sound : state.sounds) sound.waiting = {};  // silent for good
                settle(state, KitSoundDevice::absent);
            }
            state.openerRunning.store(false, std::memory_order_release);
            return 0;
        }
    }
    std::unique_lock lock(state.tableLock);
    convertWaitingSounds(state, lock);
    state.openerRunning.store(false, std::memory_order_release);
    return 0;
}

// At exit while an opener runs (a probe that hangs, then a close or Xlib ending the
// program as its display goes): nothing it may still use must be destroyed under it.
// The process ends here with the same status: on_exit handlers run in reverse order of
// registration, so this one comes before the destructors of the statics made before the
// opener started and before the libraries' finalisers.
void endWhileOpenerRuns(int status, void*) {
    if (!soundState().openerRunning.load(std::memory_order_acquire)) return;
    std::fflush(nullptr);
    _exit(status);
}

bool openerRunning(SoundState& state) { return state.openerRunning.load(std::memory_order_acquire); }

// Polls, as SDL has no join with a time limit.
bool awaitOpenerEnd(SoundState& state, std::chrono::milliseconds bound) {
    auto until = std::chrono::steady_clock::now() + bound;
    while (openerRunning(state) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !openerRunning(state);
}

// The whole file, when it is a regular file that SDL reads as a WAV; else nothing.
// Opened without blocking: a FIFO in its place must not hold the game.
std::vector<Uint8> readWav(const char* fileName) {
    std::vector<Uint8> bytes;
    int fd = open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
    SoundState& state = soundState();
    std::lock_guard lock(state.tableLock);
    if (state.device.load() != KitSoundDevice::closed) return;
    state.stopOpening = false;
    settle(state, KitSoundDevice::opening);
    // One left behind by kitSoundClose, still probing, is wanted again: a second opener
    // would race it in SDL's Init calls.
    if (openerRunning(state)) return;
    releaseDevice(state);  // what an opener left behind opened before it ended
    if (!state.exitGuarded) state.exitGuarded = on_exit(endWhileOpenerRuns, nullptr) == 0;
    state.openerRunning.store(true, std::memory_order_release);
    opener = SDL_CreateThread(openDevice, "kit audio", nullptr);
    if (!opener) {
        state.openerRunning.store(false, std::memory_order_release);
        settle(state, KitSoundDevice::absent);
    }
}

void kitSoundClose() {
    SoundState& state = soundState();
    {
        std::lock_guard lock(state.tableLock);
        state.stopOpening = true;
        ++state.closes;
    }
    bool ended = awaitOpenerEnd(state, openerWait);
    if (opener) {
        if (ended) SDL_WaitThread(opener, nullptr);  // at its very end: returns at once
        else SDL_DetachThread(opener);
        opener = nullptr;
    }
    std::lock_guard lock(state.tableLock);
    // While an opener runs the mixer is its own: the chunks wait until it has ended.
    for (const Sound& sound : state.sounds)
        if (sound.chunk) state.orphans.push_back(sound.chunk);
    state.sounds.clear();
    if (!openerRunning(state)) releaseDevice(state);
    lastChannel = -1;
    settle(state, KitSoundDevice::closed);
}

bool kitSoundOpenerRunning() { return openerRunning(soundState()); }

KitSoundDevice kitSoundDevice() { return soundState().device.load(std::memory_order_acquire); }

int kitSoundLastChannel() { return lastChannel; }

int kitLoadSound(const char* fileName, int bufferCount, int) {
    if (!fileName) return -1;
    int channels = std::clamp(bufferCount, 1, mostBuffersPerSound);
    std::vector<Uint8> wav = readWav(fileName);
    if (wav.empty()) return -1;
    SoundState& state = soundState();
    std::lock_guard lock(state.tableLock);
    KitSoundDevice now = state.device.load();
    if (now != KitSoundDevice::ready) {
        // Not opened yet, or opening: the opener converts it. Without a device it stays silent.
        if (now == KitSoundDevice::absent) wav = {};
        state.sounds.push_back({nullptr, -1, channels, std::move(wav)});
        return static_cast<int>(state.sounds.size()) - 1;
    }
    // The device is ready and the opener done: the mixer belongs to this thread now.
    int first = -1;
    Mix_Chunk* chunk =
        makePlayable(state, SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), channels, first);
    if (!chunk) return -1;
    state.sounds.push_back({chunk, first, channels, {}});
    return static_cast<int>(state.sounds.size()) - 1;
}

int kitPlaySound(int handle, int, int) {
    lastChannel = -1;
    SoundState& state = soundState();
    if (handle < 0 || handle >= static_cast<int>(state.sounds.size())) return -1;
    if (kitSoundDevice() != KitSoundDevice::ready) return 0;  // silent until the device is
    const Sound& sound = state.sounds[handle];
    if (!sound.chunk) return 0;

    // The plays are told apart by the order they started in: the mixer's own clock has
    // only millisecond steps, and quick plays share a step.
    int channel = -1;
    for (int c = sound.firstChannel; c < sound.firstChannel + sound.channelCount; ++c) {
        if (!state.mixer.playing(c)) {
            channel = c;
            break;
        }
        if (channel < 0 || state.channelPlayOrder[c] < state.channelPlayOrder[channel]) channel = c;
    }
    state.mixer.haltChannel(channel);
    if (state.mixer.playChannelTimed(channel, sound.chunk, 0, -1) < 0) return -1;
    state.channelPlayOrder[channel] = ++playsStarted;
    lastChannel = channel;
    return 0;
}
