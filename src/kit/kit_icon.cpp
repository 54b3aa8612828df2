// Reads the program's embedded .ico file: the icon directory, then one image of it in
// the classic bitmap form (palette of 2, 16 or 256 colours, or 24/32-bit colour, with
// the 1-bit transparency mask after the colour rows; rows stored bottom-up).
#include <cstring>

#include "kit/kit_internal.h"

namespace {

// Little-endian: the loop starts at the highest byte and shifts each lower one in, so the bytes
// {0x01, 0x00} give 1.
std::uint32_t readLe(const unsigned char* p, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

// Bitmap rows are padded to whole 4-byte words. For example, width 3 at 24 bits is (72 + 31) / 32
// * 4 = 12 bytes, and width 16 at 1 bit is 4 bytes.
int rowBytes(int width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

}  // namespace

bool kitDecodeIcon(const unsigned char* data, std::size_t size, int wantedSize,
                   std::vector<std::uint32_t>& argb, int& side) {
    // The 6-byte directory header needs 0, then type 1, then the number of images. Each image then
    // has a 16-byte entry.
    if (!data || size < 6 || readLe(data, 2) != 0 || readLe(data + 2, 2) != 1) return false;
    std::size_t count = readLe(data + 4, 2);
    if (count == 0 || size < 6 + 16 * count) return false;

    // The image of the wanted size, else the largest.
    const unsigned char* chosen = nullptr;
    int chosenWidth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* entry = data + 6 + 16 * i;
        int width = entry[0] == 0 ? 256 : entry[0];
        // The first entry is taken, then replaced by an exact match, or by a larger width while no
        // exact match is held. Once an exact match is chosen, larger images no longer replace it.
        if (!chosen || width == wantedSize || (chosenWidth != wantedSize && width > chosenWidth)) {
            chosen = entry;
            chosenWidth = width;
        }
    }
    std::size_t length = readLe(chosen + 8, 4);
    std::size_t offset = readLe(chosen + 12, 4);
    // The offset is checked before `size - offset` is used, so the subtraction cannot wrap. 40
    // bytes is the smallest header accepted.
    if (offset > size || length > size - offset || length < 40) return false;
    const unsigned char* image = data + offset;

    std::size_t headerSize = readLe(image, 4);
    int width = static_cast<int>(readLe(image + 4, 4));
    int doubledHeight = static_cast<int>(readLe(image + 8, 4));
    int bitsPerPixel = static_cast<int>(readLe(image + 14, 2));
    std::uint32_t compression = readLe(image + 16, 4);
    std::size_t coloursUsed = readLe(image + 32, 4);
    if (headerSize < 40 || headerSize > length || compression != 0) return false;
    // Only square images are accepted. The stored height counts the colour rows and then as many
    // mask rows.
    if (width < 1 || width > 256 || doubledHeight != 2 * width) return false;
    bool paletted = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
    if (!paletted && bitsPerPixel != 24 && bitsPerPixel != 32) return false;

    std::size_t paletteSize = 0;
    if (paletted) {
        std::size_t most = std::size_t {1} << bitsPerPixel;
        // A colour count of 0, or one above 2^bits, means a full palette.
        paletteSize = coloursUsed == 0 || coloursUsed > most ? most : coloursUsed;
    }
    int colourStride = rowBytes(width, bitsPerPixel);
    int maskStride = rowBytes(width, 1);
    std::size_t colourStart = headerSize + 4 * paletteSize;
    // Palette entries take 4 bytes each, and there are `width` colour rows because the image is
    // square.
    std::size_t maskStart = colourStart + static_cast<std::size_t>(colourStride) * width;
    if (maskStart + static_cast<std::size_t>(maskStride) * width > length) return false;
    const unsigned char* palette = image + headerSize;

    argb.assign(static_cast<std::size_t>(width) * width, 0);
    bool anyAlpha = false;
    for (int y = 0; y < width; ++y) {
        // Rows are stored bottom-up, so output row y reads stored row width - 1 - y.
        const unsigned char* row = image + colourStart + static_cast<std::size_t>(width - 1 - y) * colourStride;
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            if (paletted) {
                int bit = x * bitsPerPixel;
                // The leftmost pixel sits in the high bits. At 4 bits, x = 3 gives bit 12, so the
                // low nibble of byte 1 is read.
                int index = (row[bit / 8] >> (8 - bitsPerPixel - bit % 8)) & ((1 << bitsPerPixel) - 1);
                // An index past the palette leaves the pixel 0.
                if (static_cast<std::size_t>(index) < paletteSize) {
                    const unsigned char* c = palette + 4 * index;
                    pixel = 0xFF000000u | c[2] << 16 | c[1] << 8 | c[0];
                }
            } else {
                const unsigned char* c = row + x * (bitsPerPixel / 8);
                std::uint32_t alpha = bitsPerPixel == 32 ? c[3] : 0xFF;
                // If every 32-bit pixel has alpha 0, the mask decides transparency instead.
                anyAlpha = anyAlpha || (bitsPerPixel == 32 && alpha != 0);
                pixel = alpha << 24 | c[2] << 16 | c[1] << 8 | c[0];
            }
            argb[static_cast<std::size_t>(y) * width + x] = pixel;
        }
    }
    // The mask marks the see-through pixels, unless 32-bit colour brings its own alpha.
    if (bitsPerPixel != 32 || !anyAlpha) {
        for (int y = 0; y < width; ++y) {
            const unsigned char* row = image + maskStart + static_cast<std::size_t>(width - 1 - y) * maskStride;
            for (int x = 0; x < width; ++x) {
                std::uint32_t& pixel = argb[static_cast<std::size_t>(y) * width + x];
                // A set mask bit clears the pixel to fully transparent. A clear bit forces it
                // opaque.
                if ((row[x / 8] >> (7 - x % 8)) & 1) pixel = 0;
                else pixel |= 0xFF000000u;
            }
        }
    }
    side = width;
    return true;
}
