// Inside the real kit: decoding the game's Shift-JIS (code page 932) texts.
#pragma once

#include <string>

// Decodes the character that starts at text[i] (i < length) and moves i past it.
// Bytes that form no character decode to U+FFFD; a lead byte at the end, or before a
// zero byte, is one such byte. Never reads text[length] or beyond.
char32_t kitDecodeShiftJis(const char* text, int length, int& i);

// The whole zero-terminated text as UTF-8 (for the window caption).
std::string kitShiftJisToUtf8(const char* text);
