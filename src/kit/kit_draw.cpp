// The frame buffer and the shapes drawn into it: boxes, lines and circle outlines,
// exact to the pixel and clipped to the frame, at the draw brightness in force.
//
// Coordinates come straight from the game and may lie far off screen, so every
// shape is clipped before it is walked: no loop ever runs over off-screen pixels
// and no intermediate value can overflow.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kit/kit.h"
#include "kit/kit_frame.h"
#include "kit/kit_paint.h"

namespace {

constexpr int width = kitScreenWidth;
constexpr int height = kitScreenHeight;

alignas(64) std::uint32_t framePixels[width * height];

int brightRed = 255, brightGreen = 255, brightBlue = 255;

bool inFrame(std::int64_t x, std::int64_t y) { return x >= 0 && x < width && y >= 0 && y < height; }

void plot(std::int64_t x, std::int64_t y, KitColour colour) {
    if (inFrame(x, y)) framePixels[y * width + x] = colour;
}

// x from x0 to x1 - 1 on row y, already inside the frame.
void fillSpan(int x0, int x1, int y, KitColour colour) {
    std::fill(framePixels + y * width + x0, framePixels + y * width + x1, colour);
}

int clampChannel(int v) { return std::clamp(v, 0, 255); }

// The y offset of step i of a line whose major axis runs `major` steps while its
// minor axis runs `minor`: i * minor / major rounded half up, as Bresenham's error
// term gives it. 128 bits because both factors may be near 2^32.
std::int64_t minorOffset(std::int64_t i, std::int64_t minor, std::int64_t major, std::int64_t& remainder) {
    __int128 numerator = static_cast<__int128>(2 * i) * minor + major;
    remainder = static_cast<std::int64_t>(numerator % (2 * major));
    return static_cast<std::int64_t>(numerator / (2 * major));
}

// The midpoint circle algorithm's y for column x of the first octant: the largest y
// with x^2 + y^2 - y < r^2 (its decision variable, solved directly so that a huge
// circle can start at its first visible column).
std::int64_t circleY(std::int64_t x, std::int64_t radius) {
    std::int64_t rest = radius * radius - x * x;
    if (rest <= 0) return -1;
    std::int64_t y = static_cast<std::int64_t>((1.0 + std::sqrt(1.0 + 4.0 * static_cast<double>(rest))) / 2.0);
    while (y > 0 && y * (y - 1) >= rest) --y;
    while ((y + 1) * y < rest) ++y;
    return y;
}

}  // namespace

std::uint32_t* kitFramePixels() { return framePixels; }

int kitClearDrawTarget() {
    std::memset(framePixels, 0, sizeof framePixels);
    return 0;
}

KitColour kitPackColour(int r, int g, int b) {
    return static_cast<KitColour>(clampChannel(r) << 16 | clampChannel(g) << 8 | clampChannel(b));
}

int kitSetDrawBrightness(int r, int g, int b) {
    brightRed = clampChannel(r);
    brightGreen = clampChannel(g);
    brightBlue = clampChannel(b);
    return 0;
}

KitColour kitBrightColour(KitColour colour) {
    std::uint32_t r = (colour >> 16 & 0xFF) * brightRed / 255;
    std::uint32_t g = (colour >> 8 & 0xFF) * brightGreen / 255;
    std::uint32_t b = (colour & 0xFF) * brightBlue / 255;
    return r << 16 | g << 8 | b;
}

int kitDrawBox(int left, int top, int right, int bottom, KitColour colour, int filled) {
    if (left >= right || top >= bottom) return 0;
    colour = kitBrightColour(colour);
    // The area's clipped extent; the outline's edges are tested against the frame one by one.
    int x0 = std::max(left, 0), x1 = std::min(right, width);
    int y0 = std::max(top, 0), y1 = std::min(bottom, height);
    if (x0 >= x1 || y0 >= y1) return 0;
    if (filled) {
        for (int y = y0; y < y1; ++y) fillSpan(x0, x1, y, colour);
        return 0;
    }
    if (top >= 0) fillSpan(x0, x1, top, colour);
    if (bottom - 1 < height) fillSpan(x0, x1, bottom - 1, colour);
    for (int y = y0; y < y1; ++y) {
        if (left >= 0) framePixels[y * width + left] = colour;
        if (right - 1 < width) framePixels[y * width + right - 1] = colour;
    }
    return 0;
}

int kitDrawLine(int x1, int y1, int x2, int y2, KitColour colour, int /*thickness*/) {
    colour = kitBrightColour(colour);
    std::int64_t dx = std::int64_t{x2} - x1, dy = std::int64_t{y2} - y1;
    bool xMajor = std::abs(dx) >= std::abs(dy);
    // Walk the major axis a from a1 by stepA, the minor one b from b1 by stepB.
    std::int64_t a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
    std::int64_t major = std::abs(xMajor ? dx : dy), minor = std::abs(xMajor ? dy : dx);
    int stepA = (xMajor ? dx : dy) < 0 ? -1 : 1, stepB = (xMajor ? dy : dx) < 0 ? -1 : 1;
    if (major == 0) {
        plot(x1, y1, colour);
        return 0;
    }
    // Only the steps whose major coordinate lies inside the frame: at most 640 of them.
    std::int64_t limitA = xMajor ? width : height;
    std::int64_t first = stepA > 0 ? -a1 : a1 - (limitA - 1);
    std::int64_t last = stepA > 0 ? limitA - 1 - a1 : a1;
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, major);
    if (first > last) return 0;
    std::int64_t remainder = 0;
    std::int64_t offset = minorOffset(first, minor, major, remainder);
    for (std::int64_t i = first; i <= last; ++i) {
        std::int64_t a = a1 + stepA * i, b = b1 + stepB * offset;
        if (xMajor) plot(a, b, colour); else plot(b, a, colour);
        remainder += 2 * minor;
        if (remainder >= 2 * major) {
            remainder -= 2 * major;
            ++offset;
        }
    }
    return 0;
}

int kitDrawCircle(int cx, int cy, int radius, KitColour colour, int /*filled*/, int /*thickness*/) {
    if (radius < 0) return 0;
    colour = kitBrightColour(colour);
    std::int64_t r = radius;
    if (r == 0) {
        plot(cx, cy, colour);
        return 0;
    }
    if (cx - r >= 0 && cx + r < width && cy - r >= 0 && cy + r < height) {
        // Wholly inside (every mark of the game): the textbook loop, no clipping needed.
        std::uint32_t* centre = framePixels + cy * width + cx;
        for (int x = 0, y = radius, decision = 1 - radius; x <= y; ++x) {
            for (int sy : {-y, y}) centre[sy * width - x] = centre[sy * width + x] = colour;
            for (int sx : {-x, x}) centre[sx * width - y] = centre[sx * width + y] = colour;
            if (decision < 0) {
                decision += 2 * x + 3;
            } else {
                decision += 2 * (x - y) + 5;
                --y;
            }
        }
        return 0;
    }
    // The octant column x gives the pixels (cx +- x, cy +- y) and (cx +- y, cy +- x).
    // Each family is visible only for the x that put its column or row on screen, so
    // walk those four ranges (each at most 640 long) instead of the whole octant.
    auto walk = [&](std::int64_t from, std::int64_t to, int family) {
        from = std::max<std::int64_t>(from, 0);
        std::int64_t y = circleY(from, r);
        for (std::int64_t x = from; x <= to && x <= y; ++x) {  // the octant ends at its diagonal
            switch (family) {
            case 0: plot(cx + x, cy - y, colour); plot(cx + x, cy + y, colour); break;
            case 1: plot(cx - x, cy - y, colour); plot(cx - x, cy + y, colour); break;
            case 2: plot(cx - y, cy + x, colour); plot(cx + y, cy + x, colour); break;
            case 3: plot(cx - y, cy - x, colour); plot(cx + y, cy - x, colour); break;
            }
            if ((x + 1) * (x + 1) + y * y - y >= r * r) --y;  // the midpoint lies outside
        }
    };
    walk(-std::int64_t{cx}, width - 1 - std::int64_t{cx}, 0);   // 0 <= cx + x < width
    walk(std::int64_t{cx} - (width - 1), cx, 1);                // 0 <= cx - x < width
    walk(-std::int64_t{cy}, height - 1 - std::int64_t{cy}, 2);  // 0 <= cy + x < height
    walk(std::int64_t{cy} - (height - 1), cy, 3);               // 0 <= cy - x < height
    return 0;
}
