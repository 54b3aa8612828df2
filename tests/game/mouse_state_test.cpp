// The mouse state: the left-button edge counter and the position read once per pass.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

#include "app/game.h"
#include "game/mouse_settle.h"
#include "kit/kit_recording.h"

namespace {

// ---- the counter's step, from any value ----

// The counters a run of frames gives from a program start, where the counter is 0.
std::vector<int> countersFromStart(const std::vector<bool>& buttons) {
    std::vector<int> counters;
    int counter = 0;
    for (bool down : buttons) {
        counter = nextLeftButtonCounter(counter, down);
        counters.push_back(counter);
    }
    return counters;
}

TEST(LeftButtonCounter, MarksPressAndReleaseFramesFromTheStart) {
    EXPECT_EQ(countersFromStart({false, false, true, true, true, false, false}),
              (std::vector<int>{0, 0, 1, 2, 3, -1, -2}));
}

TEST(LeftButtonCounter, ButtonHeldOnTheFirstFrameIsAFreshPress) {
    EXPECT_EQ(countersFromStart({true}), std::vector<int>{1});
}

TEST(LeftButtonCounter, NoPressEverKeepsZero) {
    EXPECT_EQ(countersFromStart(std::vector<bool>(5, false)), std::vector<int>(5, 0));
}

struct StepCase {
    int counter;
    bool down;
    int expected;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.counter << (c.down ? " held" : " up") << " -> " << c.expected;
}

class LeftButtonCounterStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(LeftButtonCounterStep, StaysWithinInt) {
    EXPECT_EQ(nextLeftButtonCounter(GetParam().counter, GetParam().down), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, LeftButtonCounterStep,
                         ::testing::Values(StepCase{INT_MAX - 1, true, INT_MAX},
                                           StepCase{INT_MAX, true, INT_MAX},
                                           StepCase{INT_MAX, false, -1},
                                           StepCase{INT_MIN + 1, false, INT_MIN},
                                           StepCase{INT_MIN, false, INT_MIN},
                                           StepCase{INT_MIN, true, 1},
                                           StepCase{-1, true, 1},
                                           StepCase{1, false, -1}));

// ---- updateInput on the recording kit ----

// Tests of one program share the counter, so each starts from a settled button rather
// than from 0.
class MouseStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        recReset();
        settleMouseButton();
    }

    // One pass with these buttons held; the counter it leaves.
    int pass(int buttons) {
        recSetButtons(buttons);
        EXPECT_EQ(updateInput(), 1);
        return getLeftButtonCounter();
    }
};

TEST_F(MouseStateTest, CounterMarksPressAndReleaseFrames) {
    std::vector<int> counters;
    for (int buttons : {1, 1, 1, 0, 0}) counters.push_back(pass(buttons));
    EXPECT_EQ(counters, (std::vector<int>{1, 2, 3, -1, -2}));
}

TEST_F(MouseStateTest, OnlyTheLeftButtonCounts) {
    const int settled = getLeftButtonCounter();
    EXPECT_EQ(pass(2 | 4), nextLeftButtonCounter(settled, false));  // right and middle held
    EXPECT_EQ(pass(1 | 2), 1);
    EXPECT_EQ(pass(2), -1);  // the left let go, the right still held
}

TEST_F(MouseStateTest, PositionIsPassedOnUnclamped) {
    recSetMouse(-5, 700);
    updateInput();
    EXPECT_EQ(getMouseX(), -5);
    EXPECT_EQ(getMouseY(), 700);
}

TEST_F(MouseStateTest, FailedPositionReadLeavesEverythingAlone) {
    recSetMouse(10, 20);
    pass(1);
    pass(1);
    recSetMouse(30, 40);
    recSetButtons(0);
    recSetMousePositionFails(true);
    EXPECT_EQ(updateInput(), 0);
    EXPECT_EQ(getLeftButtonCounter(), 2);  // the release was not taken
    EXPECT_EQ(getMouseX(), 10);
    EXPECT_EQ(getMouseY(), 20);
    EXPECT_EQ(recCallsOf("GetMouseButtons").size(), 2u);  // buttons not even read
}

}  // namespace
