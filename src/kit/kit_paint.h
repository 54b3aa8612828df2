// Inside the real kit: how one pixel of the frame buffer is painted, shared by the
// shapes (kit_draw.cpp) and the text (kit_font.cpp) so both honour the brightness.
#pragma once

#include <cstdint>

#include "kit/kit.h"

// `colour` as drawn now: each channel c becomes c * v / 255 for the brightness in force.
KitColour kitBrightColour(KitColour colour);

// Puts `level`/16 (0..16) of `colour` over `pixel`. Red and blue share one multiply:
// their products (at most 0xFF * 16) cannot run into each other's byte lanes.
inline std::uint32_t kitBlend(std::uint32_t pixel, KitColour colour, std::uint32_t level) {
    std::uint32_t keep = 16 - level;
    std::uint32_t redBlue = ((colour & 0xFF00FFu) * level + (pixel & 0xFF00FFu) * keep + 0x080008u) >> 4;
    std::uint32_t green = ((colour & 0x00FF00u) * level + (pixel & 0x00FF00u) * keep + 0x000800u) >> 4;
    return (redBlue & 0xFF00FFu) | (green & 0x00FF00u);
}
