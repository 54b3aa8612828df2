// The 4 x 4 reduction of FreeType's one-bit glyphs to coverage levels, two pixels per
// step: a byte of the bitmap's row, read at the cell's quarter-pixel grid, holds the
// bits of two pixels' blocks, and a table counts each half.
#include <algorithm>
#include <cstddef>

#include "kit/kit_glyph.h"

namespace {

constexpr int supersample = 4;

// The set bits of each 4-bit value.
constexpr std::uint8_t onesIn[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// The pixel whose block holds quarter-pixel position q, q < 0 included.
int pixelOf(int q) { return q >= 0 ? q / supersample : -((-q + supersample - 1) / supersample); }

// One row of the bitmap: `byteCount` bytes whose last one keeps only the bits under
// `lastMask` (the rest is padding beyond the bitmap's width).
struct BitRow {
    const std::uint8_t* bytes;
    int byteCount;
    unsigned lastMask;

    unsigned byteAt(int i) const {
        if (i < 0 || i >= byteCount) return 0;
        return i == byteCount - 1 ? bytes[i] & lastMask : bytes[i];
    }
    // The 8 bits from bit b on (b may lie before the row's start): bits outside read 0.
    unsigned eightBitsAt(int b) const {
        int i = b >> 3;  // floor, also below 0
        unsigned pair = i >= 0 && i + 1 < byteCount - 1 ? (unsigned{bytes[i]} << 8 | bytes[i + 1])
                                                         : (byteAt(i) << 8 | byteAt(i + 1));
        return pair >> (8 - (b & 7)) & 0xFF;
    }
};

}  // namespace

void kitReduceMonoBitmap(const std::uint8_t* bits, int pitch, int bitsWidth, int bitsHeight,
                         int left4, int top4, std::uint8_t* levels, int cellWidth, int cellHeight) {
    if (cellWidth <= 0 || cellHeight <= 0) return;
    std::fill(levels, levels + static_cast<std::size_t>(cellWidth) * cellHeight, 0);
    if (bitsWidth <= 0 || bitsHeight <= 0) return;
    // Only the pixels and bitmap rows that meet are visited; the rest is dropped unread.
    const int firstPixel = std::max(0, pixelOf(left4));
    const int endPixel = std::min(cellWidth, pixelOf(left4 + bitsWidth - 1) + 1);
    const int firstRow = std::max(0, -top4);
    const int endRow = std::min(bitsHeight, supersample * cellHeight - top4);
    if (firstPixel >= endPixel || firstRow >= endRow) return;
    const int byteCount = (bitsWidth + 7) / 8;
    const unsigned lastMask = 0xFFu << (8 * byteCount - bitsWidth) & 0xFF;
    for (int by = firstRow; by < endRow; ++by) {
        const BitRow row {bits + static_cast<std::ptrdiff_t>(by) * pitch, byteCount, lastMask};
        std::uint8_t* out = levels + static_cast<std::ptrdiff_t>((top4 + by) / supersample) * cellWidth;
        for (int x = firstPixel; x < endPixel; x += 2) {
            unsigned blocks = row.eightBitsAt(supersample * x - left4);
            out[x] += onesIn[blocks >> 4];
            if (x + 1 < endPixel) out[x + 1] += onesIn[blocks & 0xF];
        }
    }
}
