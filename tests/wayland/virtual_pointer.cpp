// A pointer for a Wayland compositor that has no input device (sway on its headless
// backend): a device of this client's own, through wlroots' virtual pointer protocol.
//
//   virtual_pointer WIDTH HEIGHT
//
// WIDTH x HEIGHT is the size of the compositor's output layout: positions are pixels of
// it. It prints "ready" once the seat has the pointer, then takes one command a line on
// its standard input and answers each with "ok" once the compositor has handled it (a
// round trip after the requests), so a test never guesses when an event has arrived:
//
//   move X Y    the pointer to (X, Y)
//   press       the left button goes down
//   release     the left button goes up
//   tap         down and up together, in one message, as a touchpad's tap sends them
//   quit        removes the device and ends
//
// It ends with 1 on a line it does not understand or when the compositor goes away, so
// the test waiting for its answer learns of that at once.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

constexpr std::uint32_t buttonReleased = WL_POINTER_BUTTON_STATE_RELEASED;
constexpr std::uint32_t buttonPressed = WL_POINTER_BUTTON_STATE_PRESSED;

zwlr_virtual_pointer_manager_v1* manager = nullptr;

void announceGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void removeGlobal(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener {announceGlobal, removeGlobal};

// Event times in milliseconds, as input devices stamp them.
std::uint32_t nowMilliseconds() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void button(zwlr_virtual_pointer_v1* pointer, std::uint32_t state) {
    zwlr_virtual_pointer_v1_button(pointer, nowMilliseconds(), BTN_LEFT, state);
    zwlr_virtual_pointer_v1_frame(pointer);
}

// Sends one command's requests; false for a line that names none.
bool send(zwlr_virtual_pointer_v1* pointer, const std::string& line, std::uint32_t width, std::uint32_t height) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "move") {
        long x = -1, y = -1;
        words >> x >> y;
        if (!words || x < 0 || y < 0 || x >= width || y >= height) return false;
        zwlr_virtual_pointer_v1_motion_absolute(pointer, nowMilliseconds(), static_cast<std::uint32_t>(x),
                                                static_cast<std::uint32_t>(y), width, height);
        zwlr_virtual_pointer_v1_frame(pointer);
        return true;
    }
    if (command == "press") {
        button(pointer, buttonPressed);
        return true;
    }
    if (command == "release") {
        button(pointer, buttonReleased);
        return true;
    }
    if (command == "tap") {
        button(pointer, buttonPressed);  // both leave in the one flush of the round trip
        button(pointer, buttonReleased);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    long width = argc == 3 ? std::atol(argv[1]) : 0;
    long height = argc == 3 ? std::atol(argv[2]) : 0;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT (the output layout's size)\n", argv[0]);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_pointer: cannot connect to the Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    if (wl_display_roundtrip(display) < 0 || !manager) {
        std::fprintf(stderr, "virtual_pointer: the compositor offers no zwlr_virtual_pointer_manager_v1\n");
        return 1;
    }
    // No seat named: the compositor's default one.
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
    if (wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "virtual_pointer: the compositor refused the pointer\n");
        return 1;
    }
    std::cout << "ready" << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit") break;
        if (!send(pointer, line, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))) {
            std::fprintf(stderr, "virtual_pointer: no such command: %s\n", line.c_str());
            return 1;
        }
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "virtual_pointer: the compositor went away\n");
            return 1;
        }
        std::cout << "ok" << std::endl;
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(manager);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
