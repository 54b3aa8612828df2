// Writes the fuzzer's seed corpus into the folder given: valid records under this
// build's key, short and long files, no file, and each kit failure.
#include <cstdint>
#include <cstdio>
#include <string>

#include "ranking_fuzz_input.h"
#include "kit/kit_recording.h"
#include "ranking/ranking_file.h"

namespace {

std::string header(int time, std::uint8_t flags) {
    auto t = static_cast<std::uint32_t>(time);
    std::string h;
    for (int i = 0; i < 4; ++i) h += static_cast<char>((t >> (8 * i)) & 255);
    h += static_cast<char>(flags);
    return h;
}

// The file this build writes after the given games, starting from no file.
std::string recordAfter(std::initializer_list<int> games) {
    recReset();
    for (int t : games) loadAndInsertRanking(t);
    return recFiles()[kRankingFileName];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    const std::string one = recordAfter({83450});
    const std::string full = recordAfter({10000, 20000, 30000, 40000, 50000, 60000, 70000,
                                          80000, 90000, 100000});
    const std::string seeds[] = {
        header(-1, 0) + one,
        header(83450, 0) + one,
        header(30000, 0) + full,
        header(100000, 0) + full,  // a tie with the tenth
        header(95000, 0) + full,
        header(5999999, 0) + full,
        header(30000, 0) + full + std::string(8, 'x'),
        header(30000, 0) + full.substr(0, 31),
        header(30000, fuzzNoFile),
        header(30000, fuzzStaleTemp) + full,
        header(30000, 1) + full,
        header(30000, 2) + full,
        header(30000, 3) + full,
        header(30000, 4) + full,
        header(30000, 5) + full,
        header(30000, 6) + full,
        header(30000, 7) + full,
    };
    int n = 0;
    for (const std::string& seed : seeds) {
        std::string path = std::string(argv[1]) + "/seed-" + std::to_string(n++);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(seed.data(), 1, seed.size(), f) != seed.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
