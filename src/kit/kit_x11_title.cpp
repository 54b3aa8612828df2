// The caption in WM_NAME, for window managers and tools that read only that property
// (twm, xprop's WM_NAME, ...). SDL writes the caption's UTF-8 bytes there typed STRING,
// which those programs read as Latin-1. COMPOUND_TEXT carries Japanese as JIS X 0208, and
// the caption arrives in Shift-JIS, which is JIS X 0208 re-arranged: it is encoded here
// directly, the same in every locale (Xlib's converters would depend on the process's).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

#include "kit/kit_internal.h"
#include "kit/kit_sjis.h"

namespace {

enum class Graphic { ascii, jisX0208 };

// ISO 2022 designations that COMPOUND_TEXT uses.
constexpr char asciiToLeft[] = "\x1b(B";
constexpr char jisX0208ToLeft[] = "\x1b$(B";
constexpr char katakanaToRight[] = "\x1b)I";

// JIS X 0208 fills rows 1 to 8 and 16 to 84; code page 932 puts its own additions in
// rows 9 to 15 (NEC's), 89 to 92 and past 94 (IBM's, user-defined).
bool jisX0208Row(int row) { return (row >= 1 && row <= 8) || (row >= 16 && row <= 84); }

// A Shift-JIS double-byte character as JIS X 0208 row and cell (1..94 each); false when
// the bytes name no place there.
bool toJisX0208(unsigned char lead, unsigned char trail, int& row, int& cell) {
    bool leadOk = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    bool trailOk = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
    if (!leadOk || !trailOk) return false;
    int pair = lead <= 0x9F ? lead - 0x81 : lead - 0xC1;  // each lead byte covers two rows
    int index = trail - 0x40 - (trail > 0x7F ? 1 : 0);    // 0..187 across the two rows
    row = pair * 2 + 1 + (index >= 94 ? 1 : 0);
    cell = index % 94 + 1;
    return jisX0208Row(row);
}

}  // namespace

bool kitShiftJisToCompoundText(const char* text, std::string& out) {
    out.clear();
    Graphic left = Graphic::ascii;
    bool katakanaRight = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; bytes[i] != 0; ++i) {
        unsigned char b = bytes[i];
        if (b < 0x80) {
            if (left != Graphic::ascii) out += asciiToLeft;
            left = Graphic::ascii;
            out += static_cast<char>(b);
        } else if (b >= 0xA1 && b <= 0xDF) {  // half-width katakana: JIS X 0201's right half
            if (!katakanaRight) out += katakanaToRight;
            katakanaRight = true;
            out += static_cast<char>(b);
        } else {
            int row = 0, cell = 0;
            if (bytes[i + 1] == 0 || !toJisX0208(b, bytes[i + 1], row, cell)) return false;
            ++i;
            if (left != Graphic::jisX0208) out += jisX0208ToLeft;
            left = Graphic::jisX0208;
            out += static_cast<char>(0x20 + row);
            out += static_cast<char>(0x20 + cell);
        }
    }
    if (left != Graphic::ascii) out += asciiToLeft;  // end as a text begins: in ASCII
    return true;
}

void kitX11SetWindowName(SDL_Window* window, const char* shiftJisCaption) {
    Display* display = nullptr;
    ::Window id = 0;
    if (!shiftJisCaption || !kitX11WindowOf(window, display, id)) return;
    std::string value;
    Atom type = XInternAtom(display, "COMPOUND_TEXT", False);
    if (!kitShiftJisToCompoundText(shiftJisCaption, value)) {
        value = kitShiftJisToUtf8(shiftJisCaption);
        type = XInternAtom(display, "UTF8_STRING", False);
    }
    XChangeProperty(display, id, XA_WM_NAME, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
    XFlush(display);
}
