// What the sound tests ask of the audio device the kit opens in the background: its
// state once it has settled, and whether a channel of the mixer the kit loaded plays.
#pragma once

#include <SDL_mixer.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>

#include "kit/kit_internal.h"

// Generous: the device opens in the background, and the machine may be busy.
inline constexpr int deviceWaitMilliseconds = 30000;

// Polls until the device is no longer opening, at most `timeoutMilliseconds`.
inline KitSoundDevice awaitSoundDevice(int timeoutMilliseconds = deviceWaitMilliseconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (kitSoundDevice() == KitSoundDevice::opening && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return kitSoundDevice();
}

// Asked of the SDL2_mixer the kit has loaded (never loaded here: false then).
inline bool channelPlaying(int channel) {
    if (kitSoundDevice() != KitSoundDevice::ready || channel < 0) return false;
    void* mixer = dlopen("libSDL2_mixer-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!mixer) return false;
    auto playing = reinterpret_cast<decltype(&Mix_Playing)>(dlsym(mixer, "Mix_Playing"));
    bool result = playing && playing(channel) != 0;
    dlclose(mixer);  // drops only this reference
    return result;
}
