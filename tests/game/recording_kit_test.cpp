/*
 * Checks the recording kit's basics: string literals are Shift-JIS bytes, a font measures a fixed
 * width per byte, and recorded calls are grouped into frames that each present closes.
 */
#include <gtest/gtest.h>

#include "kit/kit.h"
#include "kit/kit_recording.h"

TEST(RecordingKit, GameTextsAreShiftJis) {
    EXPECT_EQ(std::string("お"), "\x82\xA8");
    EXPECT_EQ(std::string("は"), "\x82\xCD");
    EXPECT_EQ(std::string("戻る"), "\x96\xDF\x82\xE9");
    EXPECT_EQ(lstrlenA("戻る"), 4);
}

TEST(RecordingKit, FixedWidthFonts) {
    recReset();
    int font = kitCreateFont(nullptr, 34, -1, kitFontAntialias4x4, -1, -1, 0, -1);
    // At size 34 each byte measures 17, so two double-byte characters give 4 × 17 = 68.
    EXPECT_EQ(kitMeasureString("完了", lstrlenA("完了"), font, 0), 68);
    EXPECT_EQ(kitMeasureString("+5sec", 5, font, 0), 5 * 17);
}

TEST(RecordingKit, FramesSplitAtPresent) {
    recReset();
    kitDrawBox(1, 2, 3, 4, kitPackColour(255, 0, 0), 1);
    kitPresent();
    kitSetDrawBrightness(10, 10, 10);
    kitDrawLine(0, 0, 5, 5, 0, 1);
    auto frame = recCurrentFrame();
    ASSERT_EQ(recFrame(1).size(), 2u);
    ASSERT_EQ(frame.size(), 2u);
    EXPECT_EQ(frame[1].op, "DrawLine");
    EXPECT_EQ(frame[1].brightR, 10);
}
