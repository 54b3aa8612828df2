// Start-up, the main loop's exits and the end of the program, through runGame.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/game.h"
#include "game/mouse_settle.h"
#include "kit/kit_recording.h"

namespace {

// Reduces the recorded calls to their op names, in order, for comparing sequences.
std::vector<std::string> ops(const std::vector<KitCall>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.op);
    return out;
}

// Calls runGame with two null arguments, an empty string and 1. The const_cast only satisfies the
// char* parameter; the tests look only at the return value and the recorded calls.
int run() { return runGame(nullptr, nullptr, const_cast<char*>(""), 1); }

// The mouse counter is shared by every test in the program, so each test settles it first. Setting
// currentScreen to screenQuit lets a test see whether runGame reached the title.
class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        recReset();
        settleMouseButton();
        currentScreen = screenQuit;
    }
};

TEST_F(MainLoopTest, StartUpRunsInOrder) {
    recSetProcessMessagesResult(-1);  // the window is closed at once
    EXPECT_EQ(run(), 0);

    // The recorded calls must begin with exactly this sequence. Everything from LoadLibraryA to
    // FreeLibrary comes before the window is set up.
    std::vector<std::string> expectedStart = {
        "LoadLibraryA", "GetProcAddress",      "GetProcAddress",      "GetModuleFileNameW",
        "SetCurrentDirectoryW", "FreeLibrary", "SetWindowTitle",      "SetWindowIcon",
        "ChooseWindowMode", "Init",            "SelectDrawTarget",    "SetRunWhileInactive",
        "LoadSound"};
    std::vector<std::string> all = ops(recCalls());
    ASSERT_GE(all.size(), expectedStart.size());
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + expectedStart.size()),
              expectedStart);

    auto title = recCallsOf("SetWindowTitle");
    EXPECT_EQ(title[0].text, "コタルン 1.0.1");
    EXPECT_EQ(recCallsOf("SetWindowIcon")[0].args, std::vector<long long>{101});
    EXPECT_EQ(recCallsOf("ChooseWindowMode")[0].args, std::vector<long long>{1});
    EXPECT_EQ(recCallsOf("SelectDrawTarget")[0].args, std::vector<long long>{-2});
    EXPECT_EQ(recCallsOf("SetRunWhileInactive")[0].args, std::vector<long long>{1});
    auto sound = recCallsOf("LoadSound")[0];
    EXPECT_EQ(sound.text, "sounds/pressbutton.wav");
    EXPECT_EQ(sound.args[0], 3);
    EXPECT_EQ(sound.args[1], -1);
    // The buttonSound handle must map back to the file that LoadSound was given.
    EXPECT_EQ(recSoundName(buttonSound), "sounds/pressbutton.wav");

    // The title's fonts come first, then the help screen's.
    auto fonts = recCallsOf("CreateFont");
    // Sizes 80 and 40 belong to the title. Sizes 24 and 34 match the fonts the help test expects
    // for its lines and its label.
    ASSERT_GE(fonts.size(), 4u);
    EXPECT_EQ(fonts[0].args[0], 80);
    EXPECT_EQ(fonts[1].args[0], 40);
    EXPECT_EQ(fonts[2].args[0], 24);
    EXPECT_EQ(fonts[3].args[0], 34);

    // The title is entered last, then the loop pumps messages, finds the window closed
    // and the kit is shut down.
    EXPECT_EQ(currentScreen, screenTitle);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()),
              (std::vector<std::string>{"GetMilliseconds", "ProcessMessages", "Shutdown"}));
    // The first pump reports the window closed, so no frame is ever presented.
    EXPECT_EQ(recPresentCount(), 0);
}

// In each case one platform call returns −1. That call must be the last one recorded, and nothing
// after it may run: no sound, no fonts, no Shutdown and no title.
TEST_F(MainLoopTest, FailedPlatformStartEndsAtOnceWithMinusOne) {
    struct Case {
        bool windowModeFails;
        const char* lastCall;
    };
    for (Case c : {Case{true, "ChooseWindowMode"}, Case{false, "Init"}}) {
        SCOPED_TRACE(c.lastCall);
        // SetUp ran only once for both cases, so each case clears the recording and the injected
        // results itself.
        recReset();
        if (c.windowModeFails) recSetWindowModeResult(-1);
        else recSetInitResult(-1);
        EXPECT_EQ(run(), -1);
        EXPECT_EQ(recCalls().back().op, c.lastCall);
        EXPECT_TRUE(recCallsOf("LoadSound").empty());
        EXPECT_TRUE(recCallsOf("CreateFont").empty());
        EXPECT_TRUE(recCallsOf("Shutdown").empty());
        // Still the screenQuit that SetUp set, so the title was never entered.
        EXPECT_EQ(currentScreen, screenQuit);
    }
}

TEST_F(MainLoopTest, ClosedWindowEndsTheLoopWithZero) {
    recSetProcessMessagesResult(-1, 3);  // closed before the fourth pass
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(recPresentCount(), 3);
    std::vector<std::string> all = ops(recCalls());
    // Each pass: messages, clear, mouse, the frame, present; the last only the pump.
    std::vector<std::string> pass = ops(recFrame(2));
    ASSERT_GE(pass.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(pass.begin(), pass.begin() + 4),
              (std::vector<std::string>{"ProcessMessages", "ClearDrawTarget", "GetMousePosition",
                                        "GetMouseButtons"}));
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
              (std::vector<std::string>{"ProcessMessages", "Shutdown"}));
}

// The second-to-last pass succeeds, but the next mouse read fails. The loop ends after two
// presented frames, and the failing pass stops right after GetMousePosition, without reading the
// buttons.
TEST_F(MainLoopTest, FailedMouseReadEndsTheLoopWithZero) {
    // The pump closes the window only after 100 passes, so this end must come from the failed
    // mouse read.
    recSetProcessMessagesResult(-1, 100);
    recSetPassScript([](int pass) { recSetMousePositionFails(pass == 2); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(recPresentCount(), 2);
    std::vector<std::string> all = ops(recCalls());
    EXPECT_EQ(std::vector<std::string>(all.end() - 4, all.end()),
              (std::vector<std::string>{"ProcessMessages", "ClearDrawTarget", "GetMousePosition",
                                        "Shutdown"}));
}

// Screen id 7 is set before pass 1; the frame of pass 2 must still draw the title text.
TEST_F(MainLoopTest, UnknownScreenIdRunsTheTitle) {
    recSetProcessMessagesResult(-1, 2);
    recSetPassScript([](int pass) {
        if (pass == 1) setScreen(7);
    });
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(recPresentCount(), 2);
    bool titleDrawn = false;
    for (const auto& c : recFrame(2))
        if (c.op == "DrawString" && c.text == "コタルン") titleDrawn = true;
    EXPECT_TRUE(titleDrawn);
}

// A whole run: the title slides in, "終了" is clicked, the screen fades to black and the
// program ends with 0; the black frame is the last one shown.
TEST_F(MainLoopTest, QuitThroughTheMenuEndsWithZeroAfterABlackFrame) {
    recSetProcessMessagesResult(-1, 1000);  // a safety net: the menu must end it first
    struct Step {
        int clock;
        int x, y;
        bool down;
    };
    // "終了" is the rectangle [246, 384, 393, 432].
    const std::vector<Step> script = {
        {1000, 0, 0, false},   {1500, 0, 0, false},  {2000, 300, 400, false},
        {2016, 300, 400, true}, {2032, 300, 400, false}, {2282, 300, 400, false},
        {2532, 300, 400, false}, {2548, 300, 400, false}};
    // Start-up reads the clock at 1000, which is also the first script step.
    recSetClock(1000);
    // Before each pass, the script sets the clock, the cursor and the buttons; passes past the end
    // repeat the last step. The point (300, 400) lies inside "終了". It is pressed at 2016 and
    // released at 2032, which fires; 2282 and 2532 fall halfway through and at the end of the 500
    // ms fade.
    recSetPassScript([&script](int pass) {
        // The clamp keeps a pass index past the script on its last entry.
        const Step& s = script[static_cast<size_t>(std::min<int>(pass, script.size() - 1))];
        recSetClock(s.clock);
        recSetMouse(s.x, s.y);
        recSetButtons(s.down ? 1 : 0);
    });

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(recPresentCount(), 7);  // the pass at 2548 finds the screen id 0
    // Exactly one sound: the click on "終了".
    EXPECT_EQ(recSoundsPlayed(), std::vector<std::string>{"sounds/pressbutton.wav"});

    std::vector<KitCall> last = recFrame(7);
    bool drewSomething = false;
    // Every string and box in the final frame is drawn at red brightness 0.
    for (const auto& c : last) {
        if (c.op == "DrawString" || c.op == "DrawBox") {
            drewSomething = true;
            EXPECT_EQ(c.brightR, 0) << c.op << " " << c.text;
        }
    }
    EXPECT_TRUE(drewSomething);

    std::vector<std::string> all = ops(recCalls());
    // The final pass clears the draw target, finds the quit id and shuts down, without reading the
    // mouse or presenting.
    EXPECT_EQ(std::vector<std::string>(all.end() - 4, all.end()),
              (std::vector<std::string>{"Present", "ProcessMessages", "ClearDrawTarget",
                                        "Shutdown"}));
    EXPECT_EQ(currentScreen, screenQuit);
}

}  // namespace
