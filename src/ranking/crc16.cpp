// Table-driven CRC-16/ARC; the table is built by the first crcBegin of the process.
#include "ranking/crc16.h"

#include <cstdint>

namespace {

// Entry n is the CRC remainder of the single byte n, so each update folds in a whole byte with one
// lookup instead of eight shift steps.
std::uint16_t crcTable[256];
int crcTableBuilt = 0;
std::uint16_t crcValue = 0;

void buildTable() {
    for (unsigned n = 0; n < 256; ++n) {
        unsigned c = n;
        // Eight reflected shift steps per entry; for n = 0 no step ever XORs, so entry 0 stays 0.
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
        crcTable[n] = static_cast<std::uint16_t>(c);
    }
}

}  // namespace

void crcBegin() {
    if (!crcTableBuilt) {
        buildTable();
        crcTableBuilt = 1;
    }
    crcValue = 0;
}

void crcUpdate(const unsigned char* data, int length) {
    for (int i = 0; i < length; ++i)
        crcValue = static_cast<std::uint16_t>((crcValue >> 8) ^ crcTable[(crcValue ^ data[i]) & 0xFF]);
}

void crcUpdateAndStore(unsigned char* out, const unsigned char* data, int length) {
    crcUpdate(data, length);
    out[0] = static_cast<unsigned char>(crcValue >> 8);
    out[1] = static_cast<unsigned char>(crcValue & 0xFF);
}
