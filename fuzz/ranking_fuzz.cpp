// libFuzzer target: any bytes as the ranking file, any game time, a kit failure at any
// step. Checks that the call never crashes, sets newEntryIndex in range, inserts by the
// tie rule, writes nothing unless the time ranks, and that a save either replaces the
// file with a record that reads back as the table or leaves the old file untouched,
// with no temporary file behind in either case.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "ranking_fuzz_input.h"
#include "kit/kit_recording.h"
#include "ranking/ranking_file.h"
#include "ranking/ranking_table.h"

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "ranking fuzz: invariant broken: %s\n", what);
    std::abort();
}

bool wroteAnything() {
    return !recCallsOf("CreateFileA").empty() || !recCallsOf("WriteFile").empty() ||
           !recCallsOf("MoveFileExA").empty() || !recCallsOf("DeleteFileA").empty();
}

bool sameTable(const int* a, const int* b) {
    return std::memcmp(a, b, sizeof(int) * rankingCount) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < fuzzHeaderBytes) return 0;
    std::uint32_t raw = std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 |
                        std::uint32_t{data[2]} << 16 | std::uint32_t{data[3]} << 24;
    int newTime = static_cast<int>(raw);
    std::uint8_t flags = data[4];
    const char* fault = kFuzzFaults[flags & 7];
    bool hasFile = !(flags & fuzzNoFile);

    recReset();
    if (hasFile)
        recFiles()[kRankingFileName] =
            std::string(reinterpret_cast<const char*>(data) + fuzzHeaderBytes, size - fuzzHeaderBytes);
    if (flags & fuzzStaleTemp) recFiles()[kRankingTempFileName] = "stale";

    // What the file holds, as the table reads it (viewing never writes).
    const std::map<std::string, std::string> before = recFiles();
    loadAndInsertRanking(-1);
    require(newEntryIndex == -1, "viewing sets -1");
    require(recFiles() == before && !wroteAnything(), "viewing writes nothing");
    int stored[rankingCount];
    std::memcpy(stored, rankingTimes, sizeof stored);

    // A failure to open or read makes this call see the default table.
    bool loadFault = fault && (!std::strcmp(fault, "OpenFile") || !std::strcmp(fault, "ReadFile"));
    if (loadFault && !hasFile) fault = nullptr;  // nothing to open: the fault would not fire
    bool saveFault = fault && !loadFault;
    int expected[rankingCount];
    std::memcpy(expected, stored, sizeof expected);
    if (loadFault)
        for (int& t : expected) t = rankingDefaultTime;

    // The insertion rule, restated: after every time not above the new one, searching
    // from the ninth upward; a time not below the tenth is not ranked.
    int expectedIndex;
    if (newTime < 0) {
        expectedIndex = -1;
    } else if (newTime >= expected[rankingCount - 1]) {
        expectedIndex = rankingCount;
    } else {
        expectedIndex = 0;
        for (int j = rankingCount - 2; j >= 0; --j)
            if (newTime >= expected[j]) {
                expectedIndex = j + 1;
                break;
            }
        for (int m = rankingCount - 1; m > expectedIndex; --m) expected[m] = expected[m - 1];
        expected[expectedIndex] = newTime;
    }

    recClearCalls();
    if (fault) recFailNext(fault);
    loadAndInsertRanking(newTime);
    require(newEntryIndex >= -1 && newEntryIndex <= rankingCount, "newEntryIndex in range");
    require(newEntryIndex == expectedIndex, "newEntryIndex by the insertion rule");
    require(sameTable(rankingTimes, expected), "table by the insertion rule");

    if (newEntryIndex < 0 || newEntryIndex == rankingCount) {
        require(recFiles() == before && !wroteAnything(), "no write unless ranked");
        return 0;
    }

    require(recFiles().count(kRankingTempFileName) == 0, "no temporary file behind");
    if (saveFault) {
        std::map<std::string, std::string> kept = before;
        kept.erase(kRankingTempFileName);
        require(recFiles() == kept, "a failed save keeps the old file");
    } else {
        require(recFiles().size() == 1 && recFiles()[kRankingFileName].size() == rankingRecordBytes,
                "a save leaves one 32-byte file");
        int shown[rankingCount];
        std::memcpy(shown, rankingTimes, sizeof shown);
        loadAndInsertRanking(-1);
        require(sameTable(rankingTimes, shown), "the saved file reads back as the table");
    }
    return 0;
}
