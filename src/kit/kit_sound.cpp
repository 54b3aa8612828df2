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
// up again rather than start a second one beside it in SDL. Whether the opener is left
// out is decided once, by kitSoundClose under `tableLock`, the lock the opener ends
// under, and that one answer (`leftToOpener`) rules until the next kitSoundOpen: what
// the opener opened stays open, SDL stays up (kitShutdown), and at exit the process
// ends before anything else is destroyed (endWhileLeftToOpener). Whatever the opener
// may still touch lives in a SoundState that is never destroyed.
//
// An opener is left behind only in the steps that may hang; once it converts sounds it
// is past them, and a close waits for the conversion at hand. So the mixer's chunks are
// made and freed only by the thread that owns the mixer, and none outlives its sound.
//
// Who touches what:
// - the game thread alone: `lastChannel`, `playsStarted`, `opener`;
// - under `tableLock`, either thread: `sounds` (the game thread alone appends and
//   clears), `stopOpening`, `openerRunning`, `converting`, `leftToOpener`, `device`;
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
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

constexpr int mostBuffersPerSound = 16;

// How long kitSoundClose waits for the opener in a step that may hang before leaving it
// behind: enough for a probe under way on a busy machine, short enough that a close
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
    std::condition_variable openerEnded;
    std::vector<Sound> sounds;
    bool stopOpening = false;   // kitSoundClose no longer waits for the opener's work
    bool openerRunning = false;
    bool converting = false;    // the opener is past its steps that may hang
    bool leftToOpener = false;  // the last kitSoundClose left an opener out (see the top)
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

// SDL's reader of the bytes in memory; null for more than an int counts (never, for a
// file within kitLargestSoundFileBytes).
SDL_RWops* memorySource(const std::vector<Uint8>& bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return nullptr;
    return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

// The sound as the device plays it, with channels of its own; null when the mixer
// cannot read it or no channels are left.
Mix_Chunk* makePlayable(SoundState& state, const std::vector<Uint8>& wav, int channels, int& firstChannel) {
    if (state.channelPlayOrder.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() - channels))
        return nullptr;
    SDL_RWops* source = memorySource(wav);
    if (!source) return nullptr;
    Mix_Chunk* chunk = state.mixer.loadWavRw(source, 1);
    if (!chunk) return nullptr;
    int first = static_cast<int>(state.channelPlayOrder.size());
    if (state.mixer.allocateChannels(first + channels) != first + channels) {
        state.mixer.freeChunk(chunk);
        return nullptr;
    }
    state.channelPlayOrder.resize(static_cast<std::size_t>(first + channels), 0);
    firstChannel = first;
    return chunk;
}

void settle(SoundState& state, KitSoundDevice outcome) { state.device.store(outcome, std::memory_order_release); }

// The game thread, with no opener running: stops every play, frees the sounds' chunks
// and closes what the openers opened.
void releaseDevice(SoundState& state) {
    if (state.deviceOpened) state.mixer.haltChannel(-1);
    for (Sound& sound : state.sounds) {
        if (sound.chunk) state.mixer.freeChunk(sound.chunk);
        sound.chunk = nullptr;
    }
    state.channelPlayOrder.clear();
    if (state.deviceOpened) state.mixer.closeAudio();
    if (state.audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    state.deviceOpened = false;
    state.audioUp = false;
}

// Under tableLock: converts the sounds waiting, one at a time with the lock let go, and
// publishes `ready` once none is left. Returns early when a close asks it to end; the
// table is then the one the conversion began with (the close waits for this thread
// before it clears the table).
void convertWaitingSounds(SoundState& state, std::unique_lock<std::mutex>& lock) {
    for (;;) {
        if (state.stopOpening) return;
        auto waiting = std::find_if(state.sounds.begin(), state.sounds.end(),
                                    [](const Sound& sound) { return !sound.waiting.empty(); });
        if (waiting == state.sounds.end()) break;
        std::size_t index = static_cast<std::size_t>(waiting - state.sounds.begin());
        std::vector<Uint8> wav = std::move(waiting->waiting);
        int channels = waiting->channelCount;
        lock.unlock();  // converting takes a while: loads go on meanwhile
        int first = -1;
        Mix_Chunk* chunk = makePlayable(state, wav, channels, first);
        lock.lock();
        if (state.stopOpening) {  // its sound goes with the close
            if (chunk) state.mixer.freeChunk(chunk);
            return;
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
    std::unique_lock lock(state.tableLock);
    bool opened = true;
    for (Step step : {Step(loadMixer), Step(startAudio), Step(openMixerDevice)}) {
        lock.unlock();
        bool done = step(state);
        lock.lock();
        if (state.stopOpening) break;
        if (!done) {
            for (Sound& sound : state.sounds) sound.waiting = {};  // silent for good
            settle(state, KitSoundDevice::absent);
            opened = false;
            break;
        }
    }
    if (opened && !state.stopOpening) {
        state.converting = true;
        convertWaitingSounds(state, lock);
    }
    state.converting = false;
    state.openerRunning = false;  // its last touch of anything shared
    state.openerEnded.notify_all();
    return 0;
}

// At exit while an opener is out (a probe that hangs, then a close or Xlib ending the
// program as its display goes), or was left out by the last close and may have opened
// the device since: nothing it may still use must be destroyed under it, nor SDL's
// audio thread keep mixing into what the exit destroys. The process ends here with the
// same status: on_exit handlers run in reverse order of registration, so this one comes
// before the destructors of the statics made before the opener started and before the
// libraries' finalisers.
void endWhileLeftToOpener(int status, void*) {
    SoundState& state = soundState();
    bool out = false;
    {
        std::lock_guard lock(state.tableLock);
        out = state.openerRunning || state.leftToOpener;
    }
    if (!out) return;
    std::fflush(nullptr);
    _exit(status);
}

// The whole file, when it is a regular file of at most kitLargestSoundFileBytes that SDL
// reads as a WAV; else nothing. A larger one is refused before anything is allocated
// for it. Opened without blocking: a FIFO in its place must not hold the game.
std::vector<Uint8> readWav(const char* fileName) {
    std::vector<Uint8> bytes;
    int fd = open(fileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return bytes;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<std::uintmax_t>(info.st_size) <= kitLargestSoundFileBytes) {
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
    SDL_RWops* source = memorySource(bytes);
    if (!source || !SDL_LoadWAV_RW(source, 1, &spec, &samples, &length)) return {};
    SDL_FreeWAV(samples);
    return bytes;
}

}  // namespace

void kitSoundOpen() {
    SoundState& state = soundState();
    std::lock_guard lock(state.tableLock);
    if (state.device.load() != KitSoundDevice::closed) return;
    state.stopOpening = false;
    state.leftToOpener = false;
    settle(state, KitSoundDevice::opening);
    // One left behind by kitSoundClose, still probing, is wanted again: a second opener
    // would race it in SDL's Init calls.
    if (state.openerRunning) return;
    releaseDevice(state);  // what an opener left behind opened before it ended
    if (!state.exitGuarded) state.exitGuarded = on_exit(endWhileLeftToOpener, nullptr) == 0;
    state.openerRunning = true;
    opener = SDL_CreateThread(openDevice, "kit audio", nullptr);
    if (!opener) {
        state.openerRunning = false;
        settle(state, KitSoundDevice::absent);
    }
}

void kitSoundClose() {
    SoundState& state = soundState();
    std::unique_lock lock(state.tableLock);
    state.stopOpening = true;
    // The opener ends at its next step. In a step that may hang it is waited for briefly;
    // converting, it ends with the conversion at hand.
    state.openerEnded.wait_for(lock, openerWait, [&] { return !state.openerRunning; });
    state.openerEnded.wait(lock, [&] { return !state.openerRunning || !state.converting; });
    state.leftToOpener = state.openerRunning;  // the one answer (see the top of this file)
    if (opener) {
        if (state.leftToOpener) SDL_DetachThread(opener);
        else SDL_WaitThread(opener, nullptr);  // past its last touch of the lock: returns at once
        opener = nullptr;
    }
    // While an opener is out the mixer is its own; it has made no chunk then.
    if (!state.leftToOpener) releaseDevice(state);
    state.sounds.clear();
    lastChannel = -1;
    settle(state, KitSoundDevice::closed);
}

bool kitSoundOpenerRunning() {
    SoundState& state = soundState();
    std::lock_guard lock(state.tableLock);
    return state.openerRunning;
}

bool kitSoundLeftToOpener() {
    SoundState& state = soundState();
    std::lock_guard lock(state.tableLock);
    return state.leftToOpener;
}

KitSoundDevice kitSoundDevice() { return soundState().device.load(std::memory_order_acquire); }

int kitSoundLastChannel() { return lastChannel; }

int kitLoadSound(const char* fileName, int bufferCount, int) {
    if (!fileName) return -1;
    int channels = std::clamp(bufferCount, 1, mostBuffersPerSound);
    std::vector<Uint8> wav = readWav(fileName);
    if (wav.empty()) return -1;
    SoundState& state = soundState();
    std::lock_guard lock(state.tableLock);
    if (state.sounds.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) return -1;
    KitSoundDevice now = state.device.load();
    if (now != KitSoundDevice::ready) {
        // Not opened yet, or opening: the opener converts it. Without a device it stays silent.
        if (now == KitSoundDevice::absent) wav = {};
        state.sounds.push_back({nullptr, -1, channels, std::move(wav)});
        return static_cast<int>(state.sounds.size()) - 1;
    }
    // The device is ready and the opener done: the mixer belongs to this thread now.
    int first = -1;
    Mix_Chunk* chunk = makePlayable(state, wav, channels, first);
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
