// Inside the real kit: turning FreeType's one-bit glyphs into coverage, glyphs made in
// spare time, the start of the default face's lookup, and the release of the fonts.
#pragma once

#include <cstdint>

// Reduces a one-bit bitmap rendered at four times the size to coverage levels 0..16:
// each pixel of a cellWidth x cellHeight area (row-major into `levels`) counts the set
// bits of its 4 x 4 block. The bitmap's rows lie `pitch` bytes apart, leftmost pixel
// in the top bit, and its top-left sits at (left4, top4) quarter pixels from the
// area's top-left. Bits outside the area are dropped.
void kitReduceMonoBitmap(const std::uint8_t* bits, int pitch, int bitsWidth, int bitsHeight,
                         int left4, int top4, std::uint8_t* levels, int cellWidth, int cellHeight);

// Makes the ink of glyphs that were measured and not drawn yet, oldest first, while this
// thread's CPU time since the previous call stays under `frameMicroseconds`. True when
// none is left. kitPresent calls it after each frame with the time left of
// kitGlyphInkFrameMicroseconds, so that what a screen measures (a new board: 160 kana)
// is ready before it is drawn, and no frame grows past that time for it.
bool kitInkMeasuredGlyphs(int frameMicroseconds);
inline constexpr int kitGlyphInkFrameMicroseconds = 1500;

// Begins finding and opening the default face on a thread of its own (for kitInit,
// before the display opens); the first kitCreateFont waits for it and takes the face.
// Does nothing while a lookup runs or waits to be taken.
void kitStartFontLookup();

// Closes every font and FreeType itself, and waits for a lookup still running (for
// kitShutdown); later handles start again at 0.
void kitReleaseFonts();
