// A small program on the real kit for the window tests. It opens the window with the
// game's caption and icon, draws four marker pixels, presents in a loop and prints the
// mouse state on stdout whenever it changes ("mouse X Y BUTTONS"). It ends when its
// window is closed or after the number of seconds given (default 60); like the game, it
// ends with -1 when the kit does not start.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/kit.h"
#include "kit/kit_frame.h"

namespace {

struct Marker {
    int x, y;
    std::uint32_t colour;
};

// Corners and middle, each a colour of its own, so a misplaced or swapped pixel shows.
constexpr Marker markers[] = {
    {0, 0, 0xFF0000}, {639, 479, 0x00FF00}, {320, 240, 0x0000FF}, {100, 50, 0xFFFFFF}, {639, 0, 0xFFFF00},
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    double seconds = argc > 1 ? std::atof(argv[1]) : 60;

    kitSetWindowTitle("\x83\x52\x83\x5E\x83\x8B\x83\x93 1.0.1");  // コタルン 1.0.1 in Shift-JIS
    kitSetWindowIcon(101);
    if (kitChooseWindowMode(1) != 0 || kitInit() != 0) return -1;
    kitSelectDrawTarget(kitBackBuffer);
    kitSetRunWhileInactive(1);

    std::uint32_t* pixels = kitFramePixels();
    std::memset(pixels, 0, sizeof(std::uint32_t) * kitScreenWidth * kitScreenHeight);
    for (const Marker& m : markers) pixels[m.y * kitScreenWidth + m.x] = m.colour;

    int start = kitGetMilliseconds();
    int lastX = 0, lastY = 0, lastButtons = -1;
    bool announced = false;
    while (kitProcessMessages() == 0 && kitGetMilliseconds() - start < seconds * 1000) {
        int x = 0, y = 0;
        kitGetMousePosition(&x, &y);
        int buttons = kitGetMouseButtons();
        if (x != lastX || y != lastY || buttons != lastButtons) {
            std::printf("mouse %d %d %d\n", x, y, buttons);
            lastX = x;
            lastY = y;
            lastButtons = buttons;
        }
        kitPresent();
        if (!announced) std::printf("ready\n");
        announced = true;
    }
    kitShutdown();
    std::printf("ended\n");
    return 0;
}
