// Shift-JIS decoding. The double-byte table is built once, on first use, from the C
// library's own code page 932 converter, so this file carries no table of its own.
#include "kit/kit_sjis.h"

#include <iconv.h>

#include <cstring>
#include <mutex>

namespace {

constexpr char32_t replacement = 0xFFFD;
constexpr int leadCount = 60;    // 0x81-0x9F and 0xE0-0xFC
constexpr int trailCount = 189;  // 0x40-0xFC, 0x7F included (never a character)

char32_t doubleByteTable[leadCount][trailCount];

bool isLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
int leadIndex(unsigned char b) { return b <= 0x9F ? b - 0x81 : b - 0xE0 + 31; }

char32_t convertPair(iconv_t cd, unsigned char lead, unsigned char trail) {
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char32_t out = replacement;
    char* inPtr = in;
    size_t inLeft = 2;
    char* outPtr = reinterpret_cast<char*>(&out);
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        return replacement;
    return out;
}

void buildTable() {
    for (auto& row : doubleByteTable)
        for (auto& c : row) c = replacement;
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLead(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!isTrail(static_cast<unsigned char>(trail))) continue;
            doubleByteTable[leadIndex(static_cast<unsigned char>(lead))][trail - 0x40] =
                convertPair(cd, static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
        }
    }
    iconv_close(cd);
}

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
    static std::once_flag built;
    unsigned char b = static_cast<unsigned char>(text[i++]);
    if (b < 0x80) return b;
    if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);  // half-width katakana
    if (!isLead(b) || i >= length) return replacement;
    unsigned char t = static_cast<unsigned char>(text[i]);
    if (!isTrail(t)) return replacement;  // the next byte starts a character of its own
    ++i;
    std::call_once(built, buildTable);
    return doubleByteTable[leadIndex(b)][t - 0x40];
}

std::string kitShiftJisToUtf8(const char* text) {
    std::string out;
    int length = static_cast<int>(std::strlen(text));
    for (int i = 0; i < length;) appendUtf8(out, kitDecodeShiftJis(text, length, i));
    return out;
}
