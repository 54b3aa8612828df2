// Elapsed time and the 500 ms fades, shared by the screens.
#pragma once

// Milliseconds from the clock reading `start` to the reading `now`. The clock counts in
// 31 bits and starts again at 0, so the difference is taken modulo 2^31: a phase that
// spans the wrap keeps counting up instead of jumping back billions of milliseconds.
inline int clockElapsed(int start, int now) {
    return static_cast<int>((static_cast<unsigned>(now) - static_cast<unsigned>(start)) &
                            0x7FFFFFFFu);
}

inline constexpr int kFadeMs = 500;

// The fade levels (255·e)/500 and 255 − (255·e)/500. The product is formed in 64 bits so
// that a frame arriving hours late (a suspended machine) cannot overflow it.
inline int fadeInLevel(int elapsed) {
    return static_cast<int>(255LL * elapsed / kFadeMs);
}
inline int fadeOutLevel(int elapsed) {
    return static_cast<int>(255 - 255LL * elapsed / kFadeMs);
}
