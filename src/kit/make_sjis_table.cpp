// Run by the build: writes the Shift-JIS double-byte table (kit_sjis_table.h) as C++
// source to the file named by its argument, converting every lead and trail byte pair
// with the C library's code page 932 converter. Fails when there is no such converter.
#include <iconv.h>

#include <cstdio>

#include "kit/kit_sjis_table.h"

namespace {

constexpr char32_t replacement = 0xFFFD;

// Converts one lead and trail pair to a single code point; a rejected pair, input left
// unconverted, or output other than exactly one 4-byte unit gives the replacement value.
char32_t convertPair(iconv_t cd, unsigned char lead, unsigned char trail) {
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unsigned char out[4] = {};
    char* inPtr = in;
    size_t inLeft = sizeof in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    // Resets the converter's state first, so an earlier failed pair cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 || outLeft != 0)
        return replacement;
    // The bytes are assembled in little-endian order, as requested from the converter, so the
    // result does not depend on the host's byte order.
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<unsigned>(out[3]) << 24);
}

}  // namespace

int main(int argc, char** argv) {
    // Exit status 2 for wrong usage, 1 for a missing converter or an unopenable file.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sjis_table OUTPUT.cpp\n");
        return 2;
    }
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::perror("make_sjis_table: no code page 932 converter");
        return 1;
    }
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by the build (make_sjis_table.cpp) from the C library's code page 932 converter.\n"
                      "#include \"kit/kit_sjis_table.h\"\n\n"
                      "const char32_t kitShiftJisDoubleByte[kitShiftJisLeadCount][kitShiftJisTrailCount] = {\n");
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // One row per valid lead byte, in ascending order.
        if (!kitIsShiftJisLead(static_cast<unsigned char>(lead))) continue;
        std::fprintf(out, "    {  // lead 0x%02X\n", lead);
        for (int column = 0; column < kitShiftJisTrailCount; ++column) {
            unsigned char trail = static_cast<unsigned char>(kitShiftJisFirstTrail + column);
            // Columns for bytes that are not trail bytes still get the replacement, so every row
            // has kitShiftJisTrailCount entries.
            char32_t c = kitIsShiftJisTrail(trail) ? convertPair(cd, static_cast<unsigned char>(lead), trail) : replacement;
            // Twelve values per output line: column 0 opens a line with indentation; column 11 or
            // the last column ends it.
            std::fprintf(out, "%s0x%04X,%s", column % 12 == 0 ? "        " : " ", static_cast<unsigned>(c),
                         column % 12 == 11 || column + 1 == kitShiftJisTrailCount ? "\n" : "");
        }
        std::fprintf(out, "    },\n");
    }
    std::fprintf(out, "};\n");
    iconv_close(cd);
    // Checking fclose also catches write errors that only surface when buffered output is flushed.
    return std::fclose(out) == 0 ? 0 : 1;
}
