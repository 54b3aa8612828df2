// Clock, random draw and the mouse without a window.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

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
    for (const Case& c : cases) EXPECT_EQ(kitReduceMilliseconds(c.milliseconds), c.expected) << c.milliseconds;
}

TEST(Clock, RunsForwardAndIsNeverNegative) {
    int first = kitGetMilliseconds();
    EXPECT_GE(first, 0);
    int later = first;
    for (int i = 0; i < 1000; ++i) later = kitGetMilliseconds();
    EXPECT_GE(later - first, 0);  // a 31-bit wrap in these microseconds is as good as impossible
}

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

TEST(Random, EveryValueIsEquallyLikely) {
    kitSeedRandom(20261214);
    constexpr int n = 9;
    constexpr int draws = 100000;
    std::array<int, n + 1> counts {};
    for (int i = 0; i < draws; ++i) ++counts[kitRandom(n)];
    double expected = static_cast<double>(draws) / (n + 1);
    double chiSquare = 0;
    for (int count : counts) chiSquare += (count - expected) * (count - expected) / expected;
    EXPECT_LT(chiSquare, 27.88);  // 9 degrees of freedom, p = 0.001
}

TEST(Random, TheSameSeedGivesTheSameDraws) {
    kitSeedRandom(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(kitRandom(159));
    kitSeedRandom(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(kitRandom(159), first[i]);
}

TEST(Mouse, WithoutAWindowThereIsNoPosition) {
    int x = 7, y = 8;
    EXPECT_EQ(kitGetMousePosition(&x, &y), -1);
    EXPECT_EQ(kitGetMouseButtons(), 0);
}

}  // namespace
