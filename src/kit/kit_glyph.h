// Inside the real kit: turning FreeType's one-bit glyphs into coverage, and the
// release of the fonts at shut-down.
#pragma once

#include <cstdint>

// Reduces a one-bit bitmap rendered at four times the size to coverage levels 0..16:
// each pixel of a cellWidth x cellHeight area (row-major into `levels`) counts the set
// bits of its 4 x 4 block. The bitmap's rows lie `pitch` bytes apart, leftmost pixel
// in the top bit, and its top-left sits at (left4, top4) quarter pixels from the
// area's top-left. Bits outside the area are dropped.
void kitReduceMonoBitmap(const std::uint8_t* bits, int pitch, int bitsWidth, int bitsHeight,
                         int left4, int top4, std::uint8_t* levels, int cellWidth, int cellHeight);

// Closes every font and FreeType itself (for kitShutdown); later handles start again at 0.
void kitReleaseFonts();
