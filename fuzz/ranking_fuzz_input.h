// How a fuzz input is read: a 5-byte header, then the content of "kotarun_ranking.dat".
//   bytes 0..3  the game time passed to loadAndInsertRanking (int32, little-endian)
//   byte 4      bits 0..2: the kit operation made to fail (see kFuzzFaults, 0 for none)
//               bit 3: no ranking file at all (the content is ignored)
//               bit 4: a temporary file left over from a crash is present
#pragma once

#include <cstdint>

inline constexpr int fuzzHeaderBytes = 5;
inline constexpr std::uint8_t fuzzNoFile = 0x08;
inline constexpr std::uint8_t fuzzStaleTemp = 0x10;
inline constexpr const char* kFuzzFaults[8] = {
    nullptr,    "OpenFile",         "ReadFile",    "CreateFileA",
    "WriteFile", "FlushFileBuffers", "CloseHandle", "MoveFileExA",
};
