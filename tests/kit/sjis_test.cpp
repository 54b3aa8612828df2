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

TEST(ShiftJis, EveryRowOfTheTableFromFirstToLast) {
    // The first and last lead byte of both ranges, and the edges of the trail bytes.
    EXPECT_EQ(decodeAll("\x81\x40"), U"\u3000");      // ideographic space
    EXPECT_EQ(decodeAll("\x9F\xFC"), U"\u6ECC");
    EXPECT_EQ(decodeAll("\xE0\x40"), U"\u6F3E");
    EXPECT_EQ(decodeAll("\xFC\x4B"), U"\u9ED1");      // the last character of code page 932
    EXPECT_EQ(decodeAll("\xFC\x4C\xFC\xFC"), U"\uFFFD\uFFFD");  // pairs with no character
    EXPECT_EQ(decodeAll("\x87\x90"), U"\u2252");      // NEC's row 13
    EXPECT_EQ(decodeAll("\xFA\x40"), U"\u2170");      // IBM's extensions
    EXPECT_EQ(decodeAll("\xF0\x40\xF9\xFC"), U"\uE000\uE757");  // the user-defined area
    EXPECT_EQ(decodeAll("\x81\x7F"), U"\uFFFD\x7F");  // 0x7F is never a trail byte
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
