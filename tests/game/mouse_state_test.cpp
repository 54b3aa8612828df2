// The mouse state: the left-button edge counter and the position read once per pass.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

#include "app/game.h"
#include "app/input_test_support.h"
#include "kit/kit_recording.h"

namespace {

class MouseStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        recReset();
        setLeftButtonCounterForTest(0);
    }

    // One pass with the left button held or not; the counter it leaves.
    int pass(bool down) {
        recSetButtons(down ? 1 : 0);
        EXPECT_EQ(updateInput(), 1);
        return getLeftButtonCounter();
    }
};

TEST_F(MouseStateTest, CounterMarksPressAndReleaseFrames) {
    const std::vector<bool> buttons = {false, false, true, true, true, false, false};
    const std::vector<int> expected = {0, 0, 1, 2, 3, -1, -2};
    std::vector<int> counters;
    for (bool down : buttons) counters.push_back(pass(down));
    EXPECT_EQ(counters, expected);
}

TEST_F(MouseStateTest, ButtonHeldOnTheFirstFrameIsAFreshPress) { EXPECT_EQ(pass(true), 1); }

TEST_F(MouseStateTest, NoPressEverKeepsZero) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pass(false), 0);
}

TEST_F(MouseStateTest, OnlyTheLeftButtonCounts) {
    recSetButtons(2 | 4);  // right and middle held
    updateInput();
    EXPECT_EQ(getLeftButtonCounter(), 0);
    recSetButtons(1 | 2);
    updateInput();
    EXPECT_EQ(getLeftButtonCounter(), 1);
}

struct SaturationCase {
    int start;
    bool down;
    int expected;
};

void PrintTo(const SaturationCase& c, std::ostream* os) {
    *os << c.start << (c.down ? " held" : " up") << " -> " << c.expected;
}

class MouseSaturationTest : public MouseStateTest,
                            public ::testing::WithParamInterface<SaturationCase> {};

TEST_P(MouseSaturationTest, StaysWithinInt) {
    setLeftButtonCounterForTest(GetParam().start);
    EXPECT_EQ(pass(GetParam().down), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, MouseSaturationTest,
                         ::testing::Values(SaturationCase{INT_MAX - 1, true, INT_MAX},
                                           SaturationCase{INT_MAX, true, INT_MAX},
                                           SaturationCase{INT_MAX, false, -1},
                                           SaturationCase{INT_MIN + 1, false, INT_MIN},
                                           SaturationCase{INT_MIN, false, INT_MIN},
                                           SaturationCase{INT_MIN, true, 1}));

TEST_F(MouseStateTest, PositionIsPassedOnUnclamped) {
    recSetMouse(-5, 700);
    updateInput();
    EXPECT_EQ(getMouseX(), -5);
    EXPECT_EQ(getMouseY(), 700);
}

TEST_F(MouseStateTest, FailedPositionReadLeavesEverythingAlone) {
    recSetMouse(10, 20);
    pass(true);
    pass(true);
    recSetMouse(30, 40);
    recSetButtons(0);
    recSetMousePositionFails(true);
    EXPECT_EQ(updateInput(), 0);
    EXPECT_EQ(getLeftButtonCounter(), 2);  // the release was not taken
    EXPECT_EQ(getMouseX(), 10);
    EXPECT_EQ(getMouseY(), 20);
    EXPECT_TRUE(recCallsOf("GetMouseButtons").size() == 2u);  // buttons not even read
}

}  // namespace
