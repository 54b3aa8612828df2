// Inside the real kit: the layout of the Shift-JIS double-byte table, shared by the
// decoder (kit_sjis.cpp) and the build's program that makes the table
// (make_sjis_table.cpp) from the C library's own code page 932 converter.
#pragma once

// A row per lead byte, 0x81-0x9F then 0xE0-0xFC; a column per trail byte from 0x40 to
// 0xFC, 0x7F included (never a character).
inline constexpr int kitShiftJisLeadCount = 60;
inline constexpr int kitShiftJisTrailCount = 189;
inline constexpr unsigned char kitShiftJisFirstTrail = 0x40;

inline bool kitIsShiftJisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool kitIsShiftJisTrail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
inline int kitShiftJisLeadRow(unsigned char lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31; }

// Each pair's character, U+FFFD where the converter has none (made by the build).
extern const char32_t kitShiftJisDoubleByte[kitShiftJisLeadCount][kitShiftJisTrailCount];
