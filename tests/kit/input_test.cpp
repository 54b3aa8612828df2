// Clock, random draw and the mouse without a window.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

// The cases show the 64-bit millisecond count is kept modulo 2^31. For example, 2147483648 becomes
// 0, 4294967295 becomes 2147483647, and 2^32 + 5 becomes 5.
TEST(Clock, IsReducedTo31Bits) {
    struct Case {
        std::uint64_t milliseconds;
        int expected;
    };
    const Case cases[] = {
        {0, 0},
        {1234, 1234},
        {2147483647ull, 2147483647},
        {2147483648ull, 0},
        {2147483649ull, 1},
        {4294967295ull, 2147483647},
        {4294967296ull + 5, 5},
    };
    // The input is streamed so that a failing case names its own value.
    for (const Case& c : cases) EXPECT_EQ(kitReduceMilliseconds(c.milliseconds), c.expected) << c.milliseconds;
}

TEST(Clock, RunsForwardAndIsNeverNegative) {
    int first = kitGetMilliseconds();
    EXPECT_GE(first, 0);
    int later = first;
    // Only the last of the 1000 readings is kept; the loop just lets time pass between the two
    // readings compared.
    for (int i = 0; i < 1000; ++i) later = kitGetMilliseconds();
    EXPECT_GE(later - first, 0);  // a 31-bit wrap in these microseconds is as good as impossible
}

// A bound of zero or below gives 0. For n = 3 the draws must cover 0 to 3 with both ends included,
// and 2000 draws make missing an end practically impossible.
TEST(Random, StaysWithinZeroToNInclusive) {
    kitSeedRandom(1);
    EXPECT_EQ(kitRandom(0), 0);
    EXPECT_EQ(kitRandom(-5), 0);
    bool sawZero = false, sawTop = false;
    for (int i = 0; i < 2000; ++i) {
        int value = kitRandom(3);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 3);
        sawZero = sawZero || value == 0;
        sawTop = sawTop || value == 3;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(sawTop);
}

// n = 9 gives ten outcomes, 0 to 9, each expected 10000 times in 100000 draws. The fixed seed
// makes the statistic the same on every run, so the bound cannot fail at random.
TEST(Random, EveryValueIsEquallyLikely) {
    kitSeedRandom(20261214);
    constexpr int n = 9;
    constexpr int draws = 100000;
    // There are n + 1 slots because the top value n is itself a possible draw.
    std::array<int, n + 1> counts {};
    for (int i = 0; i < draws; ++i) ++counts[kitRandom(n)];
    double expected = static_cast<double>(draws) / (n + 1);
    double chiSquare = 0;
    for (int count : counts) chiSquare += (count - expected) * (count - expected) / expected;
    EXPECT_LT(chiSquare, 27.88);  // 9 degrees of freedom, p = 0.001
}

// Reseeding with the same value must restart the same sequence: 20 draws in 0..159, taken twice.
TEST(Random, TheSameSeedGivesTheSameDraws) {
    kitSeedRandom(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(kitRandom(159));
    kitSeedRandom(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(kitRandom(159), first[i]);
}

// Button histories between readings, and what each reading reports. A script's steps:
// "L+" the left button went down on our window, "L-" it came up (R right, M middle),
// "S<n>" the window system reports buttons n down, "|" a reading.
TEST(Mouse, ButtonsAreReadFromOurWindowsPressesOneChangeAReading) {
    // what is printed on failure; readings holds one reported button mask per "|" in the script.
    struct Case {
        const char* what;
        const char* script;
        std::vector<int> readings;
    };
    const Case cases[] = {
        {"a press held over frames, then released", "L+ | | L- | |", {1, 1, 0, 0}},
        {"a tap between two readings", "L+ L- | | |", {1, 0, 0}},
        {"released and pressed again between two readings", "L+ | L- L+ | | L- |", {1, 0, 1, 0}},
        {"a tap, then a press, between two readings", "L+ L- L+ | | L- |", {1, 1, 0}},
        {"two taps between two readings", "L+ L- L+ L- | | |", {1, 0, 0}},
        {"a press seen twice", "L+ | L+ | L- |", {1, 1, 0}},
        {"a release of a press on another window", "L- | |", {0, 0}},
        {"held down elsewhere", "S1 | S1 | S0 |", {0, 0, 0}},
        {"the system still sees ours down", "L+ | S1 | S1 |", {1, 1, 1}},
        {"a release our window never heard of", "L+ | S0 | |", {1, 0, 0}},
        {"... and its event coming late", "L+ | S0 | L- | |", {1, 0, 0, 0}},
        {"released before the reading, its event still on the way", "L+ S0 | L- | |", {1, 0, 0}},
        {"buttons apart", "L+ R+ | R- | L- M+ M- | | S0 |", {3, 1, 4, 0, 0}},
        {"the right button's tap", "R+ R- | |", {2, 0}},
    };
    // Each case starts from a fresh KitButtons, so no press carries over from the case before.
    for (const Case& c : cases) {
        KitButtons buttons;
        std::vector<int> readings;
        std::istringstream steps(c.script);
        std::string step;
        // Steps are split at whitespace, so "L+" and "|" are separate tokens.
        while (steps >> step) {
            KitPoint at;
            if (step == "|") {
                readings.push_back(kitReadButtons(buttons, at));
            } else if (step[0] == 'S') {
                // The number after "S" is a button mask with the same bits as below: "S1" means
                // the left button is down, "S0" means none are.
                kitNoteUnheardReleases(buttons, std::stoi(step.substr(1)), at);
            } else {
                // L maps to 1, R to 2, and anything else (M) to 4. That is why "L+ R+" reads 3,
                // and M's tap reads 4 in the "buttons apart" case.
                int bit = step[0] == 'L' ? 1 : step[0] == 'R' ? 2 : 4;
                // The second character picks the direction: '+' is a press, any other character a
                // release. The place passed is unused in this test.
                kitButtonWent(buttons, bit, step[1] == '+', at);
            }
        }
        // Reading "a tap between two readings" ("L+ L- | | |") as {1, 0, 0} shows a press that
        // ended before a reading is still reported once.
        EXPECT_EQ(readings, c.readings) << c.what << ": " << c.script;
    }
}

// Where each reading places the pointer. Steps as above, a button's change with its place
// ("L+@50,60"); "P<x>,<y>" the pointer's present position, which the window system
// reports with "S<n>" and a reading is given; a reading is written "<buttons>@<x>,<y>".
TEST(Mouse, AReadingThatReportsAChangeCarriesWhereItHappened) {
    struct Case {
        const char* what;
        const char* script;
        std::vector<std::string> readings;
    };
    const Case cases[] = {
        {"a tap, then a move, between two readings", "P10,10 L+@50,60 L-@50,60 P300,200 | | |",
         {"1@50,60", "0@50,60", "0@300,200"}},
        {"a press, a move, a release elsewhere", "L+@5,5 P5,5 | P100,100 | L-@700,-20 P710,-30 | |",
         {"1@5,5", "1@100,100", "0@700,-20", "0@710,-30"}},
        {"no change: the present position", "P7,8 | P9,10 |", {"0@7,8", "0@9,10"}},
        {"the left and the right changing together: the left's place", "R+@1,1 L+@2,2 P3,3 | R-@4,4 | L-@5,5 |",
         {"3@2,2", "1@4,4", "0@5,5"}},
        {"the right button alone", "P0,0 R+@30,40 R-@31,41 P50,50 | | |", {"2@30,40", "0@31,41", "0@50,50"}},
        {"two taps between two readings: the first one's place", "L+@1,1 L-@1,1 L+@2,2 L-@2,2 P9,9 | | |",
         {"1@1,1", "0@1,1", "0@9,9"}},
        {"a tap, then a press, between two readings", "L+@1,1 L-@1,1 L+@2,2 P2,2 | | L-@3,3 |",
         {"1@1,1", "1@2,2", "0@3,3"}},
        {"a release our window never heard of: where the pointer was found", "L+@10,10 | P40,40 S0 | P41,41 |",
         {"1@10,10", "0@40,40", "0@41,41"}},
    };
    // Parses "x,y"; negative numbers pass through std::stoi, as in "-20".
    auto point = [](const std::string& text) {
        KitPoint at;
        std::size_t comma = text.find(',');
        at.x = std::stoi(text.substr(0, comma));
        at.y = std::stoi(text.substr(comma + 1));
        return at;
    };
    for (const Case& c : cases) {
        KitButtons buttons;
        KitPoint present;
        std::vector<std::string> readings;
        std::istringstream steps(c.script);
        std::string step;
        while (steps >> step) {
            if (step == "|") {
                // The reading starts from the pointer's present place. kitReadButtons may replace
                // it with the place of the change it reports. For example, "L+@50,60 L-@50,60
                // P300,200 |" reads 1@50,60, and the third reading falls back to 0@300,200.
                KitPoint at = present;
                int held = kitReadButtons(buttons, at);
                readings.push_back(std::to_string(held) + "@" + std::to_string(at.x) + "," + std::to_string(at.y));
            } else if (step[0] == 'P') {
                present = point(step.substr(1));
            } else if (step[0] == 'S') {
                // The present position goes with the window system's report. So a release the
                // window never heard of is placed where the pointer was found: 0@40,40 in the last
                // case.
                kitNoteUnheardReleases(buttons, std::stoi(step.substr(1)), present);
            } else {
                int bit = step[0] == 'L' ? 1 : step[0] == 'R' ? 2 : 4;
                // substr(3) skips the button letter, the sign and the '@' of "L+@50,60".
                kitButtonWent(buttons, bit, step[1] == '+', point(step.substr(3)));
            }
        }
        EXPECT_EQ(readings, c.readings) << c.what << ": " << c.script;
    }
}

// With no window, the position query answers -1 and no button is held. x and y start as 7 and 8;
// whether they are changed is not checked.
TEST(Mouse, WithoutAWindowThereIsNoPosition) {
    int x = 7, y = 8;
    EXPECT_EQ(kitGetMousePosition(&x, &y), -1);
    EXPECT_EQ(kitGetMouseButtons(), 0);
}

}  // namespace
