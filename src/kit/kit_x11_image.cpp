// Frames into an X11 window without a graphics driver: the frame buffer goes to the
// server with the core protocol's PutImage on SDL's own connection. Its 0x00RRGGBB words
// are exactly what a 24-bit true-colour visual takes, so there the image is the frame
// buffer itself and nothing is converted; other 32-bit true-colour visuals (depth 30's
// 10-bit channels, depth 32) get the rows sent converted into a buffer of this file.
// PutImage has no reply, so a frame neither waits for the server nor allocates; SDL's
// window surface would sync with the server on every update.
//
// The rows go into a pixmap, the frame's copy on the server, and from there to the window
// in one CopyArea. Xlib splits a PutImage of more than about a hundred rows into several
// requests, and another client (a compositor, a screen grab) served between them would
// read the window half old frame, half new; a single request is served whole.
//
// Only the band of rows that changed since the last frame is sent: a still screen costs
// a comparison and no traffic. The whole frame is copied again, and the black margins
// around it in a window larger than the frame painted, when the window asks for it (after
// anything that may have lost its contents, and whenever its size changes): the pixmap
// still holds it, and nothing is sent for that but the copy.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstring>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

constexpr int framePixelCount = kitScreenWidth * kitScreenHeight;

Display* display = nullptr;
::Window target = 0;
Pixmap frameCopy = 0;  // the frame as last sent, on the server
bool frameCopyFilled = false;
GC gc = nullptr;
XImage* image = nullptr;
unsigned long blackPixel = 0;  // for the margins

// What the pixmap holds: the rows last sent.
std::uint32_t shownPixels[framePixelCount];
const std::uint32_t* framePixels = nullptr;

// For a visual that does not take the frame's words as they are: each 8-bit channel's
// value as that visual's pixel bits, the bits no channel uses (alpha of depth 32) set,
// and the rows converted for PutImage.
bool converting = false;
std::uint32_t redBits[256], greenBits[256], blueBits[256];
std::uint32_t unusedBits = 0;
std::uint32_t convertedPixels[framePixelCount];

bool rowShown(int y) {
    const std::size_t offset = static_cast<std::size_t>(y) * kitScreenWidth;
    return std::memcmp(framePixels + offset, shownPixels + offset, kitScreenWidth * sizeof(std::uint32_t)) == 0;
}

constexpr int hostByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

// Depth 24: a 32-bit visual would read the words' top byte, zero here, as transparency.
// A direct-colour visual (Xvfb's default) counts too: SDL gives such a window a colour
// map that passes every channel through unchanged, as its own window surface relies on.
bool channelsAsTheyAre(const Visual* visual) {
    return visual->c_class == TrueColor || visual->c_class == DirectColor;
}

bool takesFrameWords(const XWindowAttributes& window) {
    const Visual* visual = window.visual;
    return window.depth == 24 && channelsAsTheyAre(visual) && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
}

// One channel's mask as a table from 8-bit values; false unless it is one run of 1 to 16 bits.
bool fillChannel(unsigned long mask, std::uint32_t (&bits)[256]) {
    if (mask == 0 || mask > 0xFFFFFFFFul) return false;
    int shift = std::countr_zero(mask);
    unsigned long run = mask >> shift;
    int width = std::countr_one(run);
    if ((run >> width) != 0 || width > 16) return false;
    const std::uint32_t top = (1u << width) - 1;
    for (std::uint32_t value = 0; value < 256; ++value)
        bits[value] = ((value * top + 127) / 255) << shift;
    return true;
}

// Depths of 32-bit pixels only (24, 30, 32): a shallower visual's pixels are 16 bits or
// fewer, which the image here does not carry.
bool prepareConversion(const XWindowAttributes& window) {
    const Visual* visual = window.visual;
    if (!channelsAsTheyAre(visual) || window.depth < 24 || window.depth > 32) return false;
    if (!fillChannel(visual->red_mask, redBits) || !fillChannel(visual->green_mask, greenBits) ||
        !fillChannel(visual->blue_mask, blueBits))
        return false;
    const std::uint32_t depthBits = window.depth == 32 ? 0xFFFFFFFFu : (1u << window.depth) - 1;
    unusedBits = depthBits & ~static_cast<std::uint32_t>(visual->red_mask | visual->green_mask | visual->blue_mask);
    return true;
}

void convertRows(int first, int count) {
    const std::size_t begin = static_cast<std::size_t>(first) * kitScreenWidth;
    const std::size_t end = begin + static_cast<std::size_t>(count) * kitScreenWidth;
    for (std::size_t i = begin; i < end; ++i) {
        const std::uint32_t pixel = framePixels[i];
        convertedPixels[i] = redBits[pixel >> 16 & 0xFF] | greenBits[pixel >> 8 & 0xFF] | blueBits[pixel & 0xFF] |
                             unusedBits;
    }
}

// The window's pixels around the frame, black (opaque in a visual with alpha).
void paintMargins(int windowWidth, int windowHeight) {
    KitBand bands[4];
    int count = kitFrameMargins(windowWidth, windowHeight, bands);
    if (count == 0) return;
    XSetForeground(display, gc, blackPixel);
    for (int i = 0; i < count; ++i)
        XFillRectangle(display, target, gc, bands[i].x, bands[i].y, static_cast<unsigned>(bands[i].width),
                       static_cast<unsigned>(bands[i].height));
}

// The image only borrows its pixels: XDestroyImage must not free them.
void releaseImage(XImage*& borrowed) {
    if (!borrowed) return;
    borrowed->data = nullptr;
    XDestroyImage(borrowed);
    borrowed = nullptr;
}

}  // namespace

bool kitX11ImageOpen(SDL_Window* sdlWindow, std::uint32_t* pixels) {
    kitX11ImageClose();
    Display* server = nullptr;
    ::Window window = 0;
    if (!kitX11WindowOf(sdlWindow, server, window)) return false;
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(server, window, &attributes)) return false;
    bool asTheyAre = takesFrameWords(attributes);
    if (!asTheyAre && !prepareConversion(attributes)) return false;
    std::uint32_t* imagePixels = asTheyAre ? pixels : convertedPixels;
    XImage* made = XCreateImage(server, attributes.visual, static_cast<unsigned>(attributes.depth),
                                ZPixmap, 0, reinterpret_cast<char*>(imagePixels), kitScreenWidth, kitScreenHeight,
                                32, kitScreenWidth * static_cast<int>(sizeof(std::uint32_t)));
    if (!made) return false;
    // A server of the other byte order would need every word swapped: leave that to SDL.
    if (made->bits_per_pixel != 32 || made->byte_order != hostByteOrder) {
        releaseImage(made);
        return false;
    }
    display = server;
    target = window;
    image = made;
    framePixels = pixels;
    converting = !asTheyAre;
    // Black in a true-colour visual and in SDL's direct-colour ramp; with the bits no
    // channel uses set (a 32-bit visual's alpha: opaque).
    blackPixel = converting ? redBits[0] | greenBits[0] | blueBits[0] | unusedBits : 0;
    frameCopy = XCreatePixmap(display, target, kitScreenWidth, kitScreenHeight,
                              static_cast<unsigned>(attributes.depth));
    frameCopyFilled = false;
    gc = XCreateGC(display, target, 0, nullptr);
    XSetGraphicsExposures(display, gc, False);  // a copy from a pixmap loses nothing to report
    return true;
}

void kitX11ImageShow(int windowWidth, int windowHeight, bool whole) {
    if (!image) return;
    // The band of rows that changed (all of them into a pixmap that holds nothing yet).
    int first = 0, last = kitScreenHeight - 1;
    if (frameCopyFilled) {
        while (first <= last && rowShown(first)) ++first;
        while (last >= first && rowShown(last)) --last;
    }
    if (first > last && !whole) return;
    if (first <= last) {
        const std::size_t offset = static_cast<std::size_t>(first) * kitScreenWidth;
        const int rows = last - first + 1;
        std::memcpy(shownPixels + offset, framePixels + offset,
                    static_cast<std::size_t>(rows) * kitScreenWidth * sizeof(std::uint32_t));
        if (converting) convertRows(first, rows);
        XPutImage(display, frameCopy, gc, image, 0, first, 0, first, kitScreenWidth, static_cast<unsigned>(rows));
        frameCopyFilled = true;
    }
    if (whole) {
        paintMargins(windowWidth, windowHeight);
        first = 0;
        last = kitScreenHeight - 1;
    }
    const KitFramePlace at = kitPlaceFrame(windowWidth, windowHeight);
    XCopyArea(display, frameCopy, target, gc, 0, first, kitScreenWidth, static_cast<unsigned>(last - first + 1),
              at.x, at.y + first);
    XFlush(display);
}

void kitX11ImageClose() {
    if (gc) XFreeGC(display, gc);
    if (frameCopy) XFreePixmap(display, frameCopy);
    releaseImage(image);
    gc = nullptr;
    frameCopy = 0;
    frameCopyFilled = false;
    display = nullptr;
    target = 0;
    converting = false;
}
