// Frames into an X11 window without a graphics driver: the frame buffer goes to the
// server with the core protocol's PutImage on SDL's own connection. Its 0x00RRGGBB words
// are exactly what a 24-bit true-colour visual takes, so the image is the frame buffer
// itself and nothing is converted. PutImage has no reply, so a frame neither waits for
// the server nor allocates; SDL's window surface would sync with the server on every
// update.
//
// Only the band of rows that changed since the last frame is sent: a still screen costs
// a comparison and no traffic. The whole frame goes again after anything that may have
// lost the window's contents (kitX11ImageRepaint).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstring>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

Display* display = nullptr;
::Window target = 0;
GC gc = nullptr;
XImage* image = nullptr;

// What the window shows: the rows last sent.
std::uint32_t shownPixels[kitScreenWidth * kitScreenHeight];
bool wholeFrameOwed = true;
const std::uint32_t* framePixels = nullptr;

bool rowShown(int y) {
    const std::size_t offset = static_cast<std::size_t>(y) * kitScreenWidth;
    return std::memcmp(framePixels + offset, shownPixels + offset, kitScreenWidth * sizeof(std::uint32_t)) == 0;
}

constexpr int hostByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

// Depth 24: a 32-bit visual would read the words' top byte, zero here, as transparency.
// A direct-colour visual (Xvfb's default) counts too: SDL gives such a window a colour
// map that passes every channel through unchanged, as its own window surface relies on.
bool takesFrameWords(const XWindowAttributes& window) {
    const Visual* visual = window.visual;
    bool channelsAsTheyAre = visual->c_class == TrueColor || visual->c_class == DirectColor;
    return window.depth == 24 && channelsAsTheyAre && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
}

// The image only borrows the frame buffer: XDestroyImage must not free it.
void releaseImage(XImage*& borrowed) {
    if (!borrowed) return;
    borrowed->data = nullptr;
    XDestroyImage(borrowed);
    borrowed = nullptr;
}

}  // namespace

bool kitX11ImageOpen(SDL_Window* window, std::uint32_t* pixels) {
    kitX11ImageClose();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) ||
        !takesFrameWords(attributes))
        return false;
    XImage* made = XCreateImage(info.info.x11.display, attributes.visual, static_cast<unsigned>(attributes.depth),
                                ZPixmap, 0, reinterpret_cast<char*>(pixels), kitScreenWidth, kitScreenHeight, 32,
                                kitScreenWidth * static_cast<int>(sizeof(std::uint32_t)));
    if (!made) return false;
    // A server of the other byte order would need every word swapped: leave that to SDL.
    if (made->bits_per_pixel != 32 || made->byte_order != hostByteOrder) {
        releaseImage(made);
        return false;
    }
    display = info.info.x11.display;
    target = info.info.x11.window;
    image = made;
    framePixels = pixels;
    wholeFrameOwed = true;
    gc = XCreateGC(display, target, 0, nullptr);
    return true;
}

void kitX11ImageShow() {
    if (!image) return;
    int first = 0, last = kitScreenHeight - 1;
    if (!wholeFrameOwed) {
        while (first <= last && rowShown(first)) ++first;
        if (first > last) return;
        while (rowShown(last)) --last;
    }
    const std::size_t offset = static_cast<std::size_t>(first) * kitScreenWidth;
    const std::size_t rows = static_cast<std::size_t>(last - first + 1);
    std::memcpy(shownPixels + offset, framePixels + offset, rows * kitScreenWidth * sizeof(std::uint32_t));
    XPutImage(display, target, gc, image, 0, first, 0, first, kitScreenWidth, static_cast<unsigned>(rows));
    XFlush(display);
    wholeFrameOwed = false;
}

void kitX11ImageRepaint() { wholeFrameOwed = true; }

void kitX11ImageClose() {
    if (gc) XFreeGC(display, gc);
    releaseImage(image);
    gc = nullptr;
    display = nullptr;
    target = 0;
}
