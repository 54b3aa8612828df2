// CRC-16/ARC (reflected polynomial 0xA001, initial value 0, no final XOR) over one
// accumulator: crcBegin, then any number of updates. One checksum at a time.
#pragma once

// Builds the table on its first call; sets the accumulator to 0.
void crcBegin();
// Feeds data[0..length-1]; a length of 0 or less feeds nothing.
void crcUpdate(const unsigned char* data, int length);
// Feeds as crcUpdate, then stores the accumulator high byte first in out[0], out[1].
// The accumulator is not reset.
void crcUpdateAndStore(unsigned char* out, const unsigned char* data, int length);
