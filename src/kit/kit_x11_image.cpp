// Frames into an X11 window without a graphics driver: the frame buffer goes to the
// server with the core protocol's PutImage on SDL's own connection. Its 0x00RRGGBB words
// are exactly what a 24-bit true-colour visual takes, so there the image is the frame
// buffer itself and nothing is converted; other 32-bit true-colour visuals (depth 30's
// 10-bit channels, depth 32) get the rows sent converted into a buffer of this file.
// PutImage has no reply, so a frame neither waits for the server nor allocates; SDL's
// window surface would sync with the server on every update.
//
// Only the band of rows that changed since the last frame is sent: a still screen costs
// a comparison and no traffic. The whole frame, and the black margins around it in a
// window larger than the frame, go again when the window asks for it (after anything that
// may have lost its contents, and whenever its size changes).
#include <SDL.h>
#include <SDL_syswm.h>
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
GC gc = nullptr;
XImage* image = nullptr;

// What the window shows: the rows last sent.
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

bool prepareConversion(const XWindowAttributes& window) {
    const Visual* visual = window.visual;
    if (!channelsAsTheyAre(visual) || window.depth < 15 || window.depth > 32) return false;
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

// The window's pixels around the frame, black.
void paintMargins(int windowWidth, int windowHeight) {
    KitBand bands[4];
    int count = kitFrameMargins(windowWidth, windowHeight, bands);
    if (count == 0) return;
    XSetForeground(display, gc, 0);  // black in a true-colour visual and in SDL's direct-colour ramp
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

bool kitX11ImageOpen(SDL_Window* window, std::uint32_t* pixels) {
    kitX11ImageClose();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    bool asTheyAre = takesFrameWords(attributes);
    if (!asTheyAre && !prepareConversion(attributes)) return false;
    std::uint32_t* imagePixels = asTheyAre ? pixels : convertedPixels;
    XImage* made = XCreateImage(info.info.x11.display, attributes.visual, static_cast<unsigned>(attributes.depth),
                                ZPixmap, 0, reinterpret_cast<char*>(imagePixels), kitScreenWidth, kitScreenHeight,
                                32, kitScreenWidth * static_cast<int>(sizeof(std::uint32_t)));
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
    converting = !asTheyAre;
    gc = XCreateGC(display, target, 0, nullptr);
    return true;
}

void kitX11ImageShow(int windowWidth, int windowHeight, bool whole) {
    if (!image) return;
    int first = 0, last = kitScreenHeight - 1;
    if (!whole) {
        while (first <= last && rowShown(first)) ++first;
        if (first > last) return;
        while (rowShown(last)) --last;
    } else {
        paintMargins(windowWidth, windowHeight);
    }
    const std::size_t offset = static_cast<std::size_t>(first) * kitScreenWidth;
    const int rows = last - first + 1;
    std::memcpy(shownPixels + offset, framePixels + offset, static_cast<std::size_t>(rows) * kitScreenWidth * sizeof(std::uint32_t));
    if (converting) convertRows(first, rows);
    const KitFramePlace at = kitPlaceFrame(windowWidth, windowHeight);
    XPutImage(display, target, gc, image, 0, first, at.x, at.y + first, kitScreenWidth, static_cast<unsigned>(rows));
    XFlush(display);
}

void kitX11ImageClose() {
    if (gc) XFreeGC(display, gc);
    releaseImage(image);
    gc = nullptr;
    display = nullptr;
    target = 0;
    converting = false;
}
