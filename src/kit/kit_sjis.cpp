// Shift-JIS decoding. The double-byte table is made by the build from the C library's
// own code page 932 converter (make_sjis_table.cpp), so this file carries no table of
// its own and nothing is converted while the program runs.
#include "kit/kit_sjis.h"

#include <cstring>

#include "kit/kit_sjis_table.h"

namespace {

constexpr char32_t replacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

char32_t kitDecodeShiftJis(const char* text, int length, int& i) {
    unsigned char b = static_cast<unsigned char>(text[i++]);
    if (b < 0x80) return b;
    if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);  // half-width katakana
    if (!kitIsShiftJisLead(b) || i >= length) return replacement;
    unsigned char t = static_cast<unsigned char>(text[i]);
    if (!kitIsShiftJisTrail(t)) return replacement;  // the next byte starts a character of its own
    ++i;
    return kitShiftJisDoubleByte[kitShiftJisLeadRow(b)][t - kitShiftJisFirstTrail];
}

std::string kitShiftJisToUtf8(const char* text) {
    std::string out;
    int length = static_cast<int>(std::strlen(text));
    for (int i = 0; i < length;) appendUtf8(out, kitDecodeShiftJis(text, length, i));
    return out;
}
