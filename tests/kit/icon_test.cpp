// The program's embedded icon and the .ico reader that puts it on the window.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/kit_internal.h"

namespace {

constexpr std::uint32_t tile = 0xFFC82830u;   // opaque red

const KitEmbeddedIcon& programIcon() {
    const KitEmbeddedIcon* icon = kitFindEmbeddedIcon(101);
    EXPECT_NE(icon, nullptr);
    return *icon;
}

TEST(EmbeddedIcon, OnlyGroup101IsThere) {
    EXPECT_NE(kitFindEmbeddedIcon(101), nullptr);
    EXPECT_EQ(kitFindEmbeddedIcon(102), nullptr);
    EXPECT_EQ(kitFindEmbeddedIcon(0), nullptr);
}

class IconSize : public testing::TestWithParam<int> {};

TEST_P(IconSize, IsAWhiteGlyphOnARoundedTile) {
    const KitEmbeddedIcon& icon = programIcon();
    std::vector<std::uint32_t> argb;
    int side = 0;
    ASSERT_TRUE(kitDecodeIcon(icon.data, icon.size, GetParam(), argb, side));
    ASSERT_EQ(side, GetParam());
    ASSERT_EQ(argb.size(), static_cast<std::size_t>(side * side));
    auto at = [&](int x, int y) { return argb[y * side + x]; };
    // Rounded corners see through; the edges' middles are tile.
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(side - 1, 0), 0u);
    EXPECT_EQ(at(0, side - 1), 0u);
    EXPECT_EQ(at(side - 1, side - 1), 0u);
    EXPECT_EQ(at(side / 2, 0), tile);
    EXPECT_EQ(at(0, side / 2), tile);
    int lightPixels = 0, tilePixels = 0;
    for (std::uint32_t pixel : argb) {
        lightPixels += (pixel >> 8 & 0xFF) >= 0xC0;  // green is low on the tile, high in the glyph
        tilePixels += pixel == tile;
    }
    EXPECT_GT(lightPixels, side);          // the glyph's strokes
    EXPECT_GT(tilePixels, side * side / 3);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconSize, testing::Values(16, 32, 48));

TEST(IconReader, TakesTheLargestWhenTheSizeIsMissing) {
    const KitEmbeddedIcon& icon = programIcon();
    std::vector<std::uint32_t> argb;
    int side = 0;
    ASSERT_TRUE(kitDecodeIcon(icon.data, icon.size, 64, argb, side));
    EXPECT_EQ(side, 48);
}

TEST(IconReader, RefusesCutOrDamagedFiles) {
    const KitEmbeddedIcon& icon = programIcon();
    std::vector<std::uint32_t> argb;
    int side = 0;
    // The 48-pixel image is the last one: every shorter copy of the file cuts it.
    for (std::size_t length = 0; length < icon.size; ++length)
        EXPECT_FALSE(kitDecodeIcon(icon.data, length, 48, argb, side)) << length;
    EXPECT_FALSE(kitDecodeIcon(nullptr, icon.size, 32, argb, side));

    std::vector<unsigned char> damaged(icon.data, icon.data + icon.size);
    std::size_t image32 = damaged[6 + 16 + 12] | damaged[6 + 16 + 13] << 8;
    auto decodeWith = [&](std::size_t at, unsigned char value) {
        std::vector<unsigned char> copy = damaged;
        copy[at] = value;
        return kitDecodeIcon(copy.data(), copy.size(), 32, argb, side);
    };
    EXPECT_FALSE(decodeWith(2, 2));                 // a cursor file, not an icon
    EXPECT_FALSE(decodeWith(image32 + 14, 3));      // 3 bits per pixel
    EXPECT_FALSE(decodeWith(image32 + 16, 1));      // run-length compressed
    EXPECT_FALSE(decodeWith(image32 + 4, 0));       // no width
    EXPECT_FALSE(decodeWith(6 + 16 + 15, 0x7F));    // image offset far past the end
    EXPECT_TRUE(decodeWith(6 + 16 + 2, 0));         // the directory's colour count is not relied on
}

}  // namespace
