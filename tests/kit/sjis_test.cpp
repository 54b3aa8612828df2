#include <gtest/gtest.h>

#include "kit/kit_sjis.h"

namespace {

std::u32string decodeAll(const std::string& bytes) {
    std::u32string out;
    int length = static_cast<int>(bytes.size());
    for (int i = 0; i < length;) out += kitDecodeShiftJis(bytes.data(), length, i);
    return out;
}

}  // namespace

TEST(ShiftJis, DecodesGameTexts) {
    EXPECT_EQ(decodeAll("\x82\xA8"), U"お");
    EXPECT_EQ(decodeAll("\x82\xCD"), U"は");
    EXPECT_EQ(decodeAll("\x96\xDF\x82\xE9"), U"戻る");
    EXPECT_EQ(decodeAll("+5sec"), U"+5sec");
    EXPECT_EQ(decodeAll("\x83\x52\x83\x5E\x83\x8B\x83\x93 1.0.1"), U"コタルン 1.0.1");
}

TEST(ShiftJis, SecondByteMayLookLikeAscii) {
    // 0x5C after a lead byte is part of the character, not a backslash.
    EXPECT_EQ(decodeAll("\x95\x5C"), U"表");
    EXPECT_EQ(decodeAll("\x83\x5C"), U"ソ");
}

TEST(ShiftJis, HalfWidthKatakanaAndBrokenBytes) {
    EXPECT_EQ(decodeAll("\xB1"), U"\uFF71");
    EXPECT_EQ(decodeAll("\x82"), U"\uFFFD");          // lead byte at the end
    EXPECT_EQ(decodeAll("\x82 "), U"\uFFFD ");  // no trail byte: the space stands alone
    EXPECT_EQ(decodeAll("\x80\xA0\xFD"), U"\uFFFD\uFFFD\uFFFD");
}

TEST(ShiftJis, ToUtf8) {
    EXPECT_EQ(kitShiftJisToUtf8("\x83\x52\x83\x5E\x83\x8B\x83\x93 1.0.1"), "コタルン 1.0.1");
}
