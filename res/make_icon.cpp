// Makes kotarun.ico: the kana お in white on a red tile with rounded corners, at 16, 32
// and 48 pixels, each a 16-colour image (index 0 see-through, 1 the tile, 15 white, the
// steps between for the glyph's anti-aliased edge). The glyph comes from IPAGothic
// through FreeType. Not part of the game's build; run it by hand when the icon changes:
//
//   g++ -std=c++20 -O2 res/make_icon.cpp $(pkg-config --cflags --libs freetype2) -o /tmp/make_icon
//   /tmp/make_icon res/kotarun.ico [font file]
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr unsigned char tileRed = 200, tileGreen = 40, tileBlue = 48;
constexpr int paletteSize = 16;
constexpr int coverageSteps = 14;  // indices 1 (tile) .. 15 (white)

using Bytes = std::vector<unsigned char>;

void putLe(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

bool insideTile(int x, int y, int size) {
    int radius = size / 6 < 2 ? 2 : size / 6;
    double px = x + 0.5, py = y + 0.5;
    double cx = px < radius ? radius : px > size - radius ? size - radius : px;
    double cy = py < radius ? radius : py > size - radius ? size - radius : py;
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= static_cast<double>(radius) * radius;
}

// One image: palette indices, -1 where see-through.
std::vector<int> drawIcon(FT_Face face, int size) {
    std::vector<int> pixels(size * size, -1);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (insideTile(x, y, size)) pixels[y * size + x] = 1;

    FT_Set_Pixel_Sizes(face, 0, size * 86 / 100);
    // Strokes a little bolder than the font's, so that the small sizes stay legible.
    if (FT_Load_Char(face, U'お', FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0 ||
        FT_Outline_Embolden(&face->glyph->outline, 64 * size / 36) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return pixels;
    const FT_Bitmap& glyph = face->glyph->bitmap;
    int left = (size - static_cast<int>(glyph.width)) / 2;
    int top = (size - static_cast<int>(glyph.rows)) / 2;
    for (int gy = 0; gy < static_cast<int>(glyph.rows); ++gy) {
        for (int gx = 0; gx < static_cast<int>(glyph.width); ++gx) {
            int x = left + gx, y = top + gy;
            if (x < 0 || y < 0 || x >= size || y >= size || pixels[y * size + x] < 0) continue;
            int coverage = glyph.buffer[gy * glyph.pitch + gx];
            pixels[y * size + x] = 1 + (coverage * coverageSteps + 127) / 255;
        }
    }
    return pixels;
}

// The image as an icon resource: info header, palette, colour rows, mask rows (bottom-up).
Bytes encodeImage(const std::vector<int>& pixels, int size) {
    int colourStride = (size * 4 + 31) / 32 * 4;
    int maskStride = (size + 31) / 32 * 4;
    Bytes out;
    putLe(out, 40, 4);
    putLe(out, size, 4);
    putLe(out, 2 * size, 4);
    putLe(out, 1, 2);
    putLe(out, 4, 2);
    putLe(out, 0, 4);
    putLe(out, (colourStride + maskStride) * size, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    putLe(out, paletteSize, 4);
    putLe(out, 0, 4);
    for (int i = 0; i < paletteSize; ++i) {
        int step = i - 1;  // 0 for the tile, coverageSteps for white
        auto blend = [&](int tile) { return i == 0 ? 0 : tile + ((255 - tile) * step + coverageSteps / 2) / coverageSteps; };
        out.push_back(static_cast<unsigned char>(blend(tileBlue)));
        out.push_back(static_cast<unsigned char>(blend(tileGreen)));
        out.push_back(static_cast<unsigned char>(blend(tileRed)));
        out.push_back(0);
    }
    for (int y = size - 1; y >= 0; --y) {
        Bytes row(colourStride, 0);
        for (int x = 0; x < size; ++x) {
            int index = pixels[y * size + x] < 0 ? 0 : pixels[y * size + x];
            row[x / 2] |= static_cast<unsigned char>(x % 2 == 0 ? index << 4 : index);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = size - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < size; ++x)
            if (pixels[y * size + x] < 0) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s output.ico [font file]\n", argv[0]);
        return 2;
    }
    const char* fontFile = argc > 2 ? argv[2] : "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, fontFile, 0, &face) != 0) {
        std::fprintf(stderr, "%s: cannot load the font %s\n", argv[0], fontFile);
        return 1;
    }
    const int sizes[] = {16, 32, 48};
    std::vector<Bytes> images;
    for (int size : sizes) images.push_back(encodeImage(drawIcon(face, size), size));

    Bytes file;
    putLe(file, 0, 2);
    putLe(file, 1, 2);
    putLe(file, 3, 2);
    std::uint32_t offset = 6 + 16 * 3;
    for (int i = 0; i < 3; ++i) {
        file.push_back(static_cast<unsigned char>(sizes[i]));
        file.push_back(static_cast<unsigned char>(sizes[i]));
        file.push_back(paletteSize);
        file.push_back(0);
        putLe(file, 1, 2);
        putLe(file, 4, 2);
        putLe(file, static_cast<std::uint32_t>(images[i].size()), 4);
        putLe(file, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const Bytes& image : images) file.insert(file.end(), image.begin(), image.end());

    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out ? 0 : 1;
}
