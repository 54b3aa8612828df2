// Reading and writing the ranking file. Failures are silent: a bad file reads as "no
// record", a failed save leaves the previous file untouched.
#include "ranking/ranking_file.h"

#include <cstring>

#include "kit/kit.h"
#include "ranking/aes.h"
#include "ranking/crc16.h"
#include "ranking/ranking_key.h"

namespace {

constexpr int checkedBytes = 3 * rankingCount;  // the times; the CRC follows them

void decipherFirstBlock(unsigned char* record) {
    unsigned char k[rankingKeyBytes];
    deriveRankingKey(k);
    aesDecryptBlock(record, record, k, aesKey128);
    wipeRankingKey(k);
}

void encipherFirstBlock(unsigned char* record) {
    unsigned char k[rankingKeyBytes];
    deriveRankingKey(k);
    aesEncryptBlock(record, record, k, aesKey128);
    wipeRankingKey(k);
}

// Writes the whole record to a file of that name that did not exist; true only when
// every byte is written, flushed to the disk and the file closed.
bool writeNewFile(const char* name, const unsigned char* record) {
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(h, record, rankingRecordBytes, &written, nullptr) &&
              written == static_cast<DWORD>(rankingRecordBytes);
    ok = ok && FlushFileBuffers(h);
    bool closed = CloseHandle(h);
    return ok && closed;
}

}  // namespace

bool loadRankingFile(int* times) {
    unsigned char p[rankingRecordBytes];
    std::memset(p, 0, sizeof p);
    int handle = kitOpenFile(kRankingFileName, 0);
    if (handle == 0) return false;
    // A longer file is accepted: only its first 32 bytes count.
    int count = kitReadFile(p, rankingRecordBytes, handle);
    kitCloseFile(handle);
    if (count != rankingRecordBytes) return false;

    decipherFirstBlock(p);
    unsigned char check[2];
    crcBegin();
    crcUpdateAndStore(check, p, checkedBytes);
    if (check[0] != p[checkedBytes] || check[1] != p[checkedBytes + 1]) return false;

    // Taken as stored, in range and order or not.
    for (int i = 0; i < rankingCount; ++i)
        times[i] = p[3 * i] | p[3 * i + 1] << 8 | p[3 * i + 2] << 16;
    return true;
}

bool saveRankingFile(const int* times) {
    unsigned char p[rankingRecordBytes];
    for (int i = 0; i < rankingCount; ++i) {
        int t = times[i];
        p[3 * i] = static_cast<unsigned char>(t & 255);
        p[3 * i + 1] = static_cast<unsigned char>((t >> 8) & 255);
        p[3 * i + 2] = static_cast<unsigned char>((t >> 16) & 255);
    }
    crcBegin();
    crcUpdateAndStore(p + checkedBytes, p, checkedBytes);
    encipherFirstBlock(p);

    // The record never overwrites the file in place, where an interrupted or failed write
    // would lose all ten times: it goes whole into a new file beside it, which then
    // replaces the old one in a single rename.
    //
    // The temporary name is fixed. Only one copy of the game runs at a time (the kit
    // refuses a second), so a file of that name can only be left over from a crash, and
    // it is removed first: a stale one never blocks the save. The removal takes a link
    // itself, never its target, and the exclusive create then neither follows a link nor
    // reuses a file that appeared in between; at worst that save fails, and the old file
    // is kept.
    DeleteFileA(kRankingTempFileName);
    if (!writeNewFile(kRankingTempFileName, p)) {
        DeleteFileA(kRankingTempFileName);
        return false;
    }
    if (!MoveFileExA(kRankingTempFileName, kRankingFileName,
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(kRankingTempFileName);
        return false;
    }
    return true;
}
