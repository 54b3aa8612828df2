// The ranking screen, driven frame by frame like the main loop, against the recording kit.
//
// The recording kit's fonts are fixed-width (a single-byte character is size/2 wide, a
// double-byte one size), so the measured layout values are known: heading at (120, 40),
// the left column at x 48, the right one at x 368, labels at x 109, 376, 286 and y 400.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "app/game.h"
#include "kit/kit.h"
#include "kit/kit_recording.h"
#include "ranking/ranking_table.h"

namespace {

constexpr long long white = 0xFFFFFF;
constexpr long long red = 0xFF0000;
constexpr long long darkGrey = 0x404040;

constexpr int retryButton = 0;
constexpr int titleButton = 1;
constexpr int backButton = 2;
constexpr int noButton = -1;

using Rect = std::array<long long, 4>;
const Rect buttonRects[3] = {{71, 395, 284, 445}, {355, 395, 568, 445}, {240, 395, 400, 445}};
const char* const buttonLabels[3] = {"リトライ", "タイトルへ", "戻る"};
constexpr int labelX[3] = {109, 376, 286};
constexpr int labelY = 400;
constexpr int listX = 48;
constexpr int rightListX = 48 + 320;

// Points inside each button, away from every edge.
constexpr int retryX = 150, titleX = 450, backX = 320, insideY = 420;
constexpr int gapX = 320;  // between "リトライ" and "タイトルへ"

using Frame = std::vector<KitCall>;

Rect rectOf(const KitCall& box) { return {box.args[0], box.args[1], box.args[2], box.args[3]}; }

// The buttons drawn in a frame, by their outline boxes.
std::vector<int> buttonsDrawn(const Frame& frame) {
    std::vector<int> out;
    for (const auto& box : recCallsOf(frame, "DrawBox")) {
        if (box.args[5] != 0) continue;
        for (int i = 0; i < 3; ++i)
            if (rectOf(box) == buttonRects[i]) out.push_back(i);
    }
    return out;
}

// The button drawn with the hover fill, noButton when none; -99 for a fill that is no button.
int hoverFillDrawn(const Frame& frame) {
    int found = noButton;
    for (const auto& box : recCallsOf(frame, "DrawBox")) {
        if (box.args[5] == 0) continue;
        EXPECT_EQ(box.args[4], darkGrey);
        EXPECT_EQ(found, noButton) << "more than one hover fill";
        found = -99;
        for (int i = 0; i < 3; ++i)
            if (rectOf(box) == buttonRects[i]) found = i;
    }
    return found;
}

std::vector<KitCall> entriesDrawn(const Frame& frame) { return recCallsOf(frame, "DrawFormatString"); }

bool isDrawing(const KitCall& c) {
    return c.op == "DrawString" || c.op == "DrawFormatString" || c.op == "DrawBox";
}

// Every drawing call of the frame made at brightness `level`.
void expectDrawnAt(const Frame& frame, int level) {
    int drawings = 0;
    for (const auto& c : frame) {
        if (!isDrawing(c)) continue;
        ++drawings;
        EXPECT_EQ(c.brightR, level) << c.op << " " << c.text;
        EXPECT_EQ(c.brightG, level);
        EXPECT_EQ(c.brightB, level);
    }
    EXPECT_GE(drawings, 11);  // the heading and ten entries at least
}

// A fading frame sets its brightness before drawing and back to full at the end.
void expectFadingFrame(const Frame& frame, int level) {
    auto sets = recCallsOf(frame, "SetDrawBrightness");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].args, (std::vector<long long>{level, level, level}));
    EXPECT_EQ(sets[1].args, (std::vector<long long>{255, 255, 255}));
    expectDrawnAt(frame, level);
    // Full brightness comes back only after the last drawing.
    size_t lastDrawing = 0, lastSet = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        if (isDrawing(frame[i])) lastDrawing = i;
        if (frame[i].op == "SetDrawBrightness") lastSet = i;
    }
    EXPECT_GT(lastSet, lastDrawing);
}

class RankingView : public ::testing::Test {
protected:
    static constexpr int enterClock = 100000;

    void SetUp() override {
        recReset();
        // The edge counter lives across tests: settle it so that it is neither a press
        // nor a release on the first frame.
        recSetButtons(0);
        updateInput();
        updateInput();
        buttonSound = kitLoadSound("sounds/pressbutton.wav", 3, -1);
        for (int& t : rankingTimes) t = rankingDefaultTime;
        newEntryIndex = -1;
        currentScreen = screenPlay;
        recSetClock(enterClock);
        rankingViewInit();
        rankingViewEnter();
    }

    // One pass of the main loop; returns what it drew.
    Frame frame() {
        kitClearDrawTarget();
        updateInput();
        rankingViewFrame();
        kitPresent();
        return recFrame(recPresentCount());
    }

    // A frame `elapsed` ms after `start`.
    Frame frameAt(int start, int elapsed) {
        recSetClock(start + elapsed);
        return frame();
    }

    // Runs the fade-in to its end; the next frame is the first with buttons.
    void finishFadeIn() { frameAt(enterClock, 500); }

    Frame frameWithMouse(int x, int y, bool held) {
        recSetMouse(x, y);
        recSetButtons(held ? 1 : 0);
        return frame();
    }

    int buttonSoundsPlayed() {
        int n = 0;
        for (const auto& name : recSoundsPlayed())
            if (name == "sounds/pressbutton.wav") ++n;
        return n;
    }

    // Whether the screen has left the buttons phase: it fades (sets a brightness) again.
    bool fadingOut() {
        Frame next = frame();
        return !recCallsOf(next, "SetDrawBrightness").empty();
    }
};

TEST_F(RankingView, InitMakesFontsColoursAndMeasuresByByteLength) {
    auto fonts = recCallsOf("CreateFont");
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].args[0], 80);  // heading, H/6
    EXPECT_EQ(fonts[1].args[0], 34);  // list and labels, H/14
    for (const auto& f : fonts) {
        EXPECT_EQ(f.text, "");  // the default face
        EXPECT_EQ(std::vector<long long>(f.args.begin() + 1, f.args.begin() + 7),
                  (std::vector<long long>{-1, kitFontAntialias4x4, -1, -1, 0, -1}));
    }
    auto measured = recCallsOf("MeasureString");
    ASSERT_EQ(measured.size(), 5u);
    const std::vector<std::pair<std::string, long long>> expected = {
        {"ランキング", 10}, {"10. 00'00\"00", 12}, {"リトライ", 8}, {"タイトルへ", 10}, {"戻る", 4}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(measured[i].text, expected[i].first);
        EXPECT_EQ(measured[i].args[0], expected[i].second);
        EXPECT_EQ(measured[i].args[2], 0);
    }
}

TEST_F(RankingView, EnterMakesTheScreenCurrentWithoutTouchingTheBrightness) {
    EXPECT_EQ(currentScreen, screenRanking);
    EXPECT_TRUE(recCallsOf("SetDrawBrightness").empty());
}

TEST_F(RankingView, DrawsHeadingAndRanksOneToFiveLeftSixToTenRight) {
    finishFadeIn();
    Frame f = frame();
    auto strings = recCallsOf(f, "DrawString");
    ASSERT_FALSE(strings.empty());
    EXPECT_EQ(strings[0].text, "ランキング");
    EXPECT_EQ(strings[0].args, (std::vector<long long>{120, 40, white, 1, 0, 0}));

    auto entries = entriesDrawn(f);
    ASSERT_EQ(entries.size(), 10u);
    const int ys[5] = {160, 200, 240, 280, 320};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].args[0], i < 5 ? listX : rightListX);
        EXPECT_EQ(entries[i].args[1], ys[i % 5]);
        EXPECT_EQ(entries[i].args[2], white);
        EXPECT_EQ(entries[i].args[3], 2);  // the list font
        EXPECT_EQ(entries[i].format, "%2d. %02d'%02d\"%02d");
        char place[16];
        snprintf(place, sizeof place, "%2d. ", i + 1);
        EXPECT_EQ(entries[i].text, std::string(place) + "99'59\"99");
    }
}

struct TimeCase {
    int ms;
    const char* shown;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.ms << " ms"; }

class RankingTimeFormat : public RankingView, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(RankingTimeFormat, MinutesSecondsHundredths) {
    rankingTimes[0] = GetParam().ms;
    rankingTimes[9] = GetParam().ms;
    finishFadeIn();
    auto entries = entriesDrawn(frame());
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[0].text, std::string(" 1. ") + GetParam().shown);
    EXPECT_EQ(entries[9].text, std::string("10. ") + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Times, RankingTimeFormat,
                         ::testing::Values(TimeCase{5999999, "99'59\"99"},
                                           TimeCase{83450, "01'23\"45"},
                                           TimeCase{0, "00'00\"00"},
                                           TimeCase{9, "00'00\"00"},     // hundredths truncate
                                           TimeCase{10, "00'00\"01"},
                                           TimeCase{59999, "00'59\"99"},
                                           TimeCase{60000, "01'00\"00"},
                                           TimeCase{600000, "10'00\"00"}));

struct MarkCase {
    int newEntry;
    int redEntry;  // -1 for none
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << "newEntryIndex " << c.newEntry; }

class RankingNewEntry : public RankingView, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(RankingNewEntry, OnlyTheNewEntryIsRed) {
    newEntryIndex = GetParam().newEntry;
    finishFadeIn();
    auto entries = entriesDrawn(frame());
    ASSERT_EQ(entries.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(entries[i].args[2], i == GetParam().redEntry ? red : white) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(Marks, RankingNewEntry,
                         ::testing::Values(MarkCase{-1, -1}, MarkCase{10, -1}, MarkCase{0, 0},
                                           MarkCase{2, 2}, MarkCase{5, 5}, MarkCase{9, 9}));

TEST_F(RankingView, RankedThirdIsRedAtLeftColumnY240AndSixthAtTopOfRightColumn) {
    newEntryIndex = 2;
    finishFadeIn();
    auto entries = entriesDrawn(frame());
    EXPECT_EQ(entries[2].args, (std::vector<long long>{listX, 240, red, 2}));
    newEntryIndex = 5;
    entries = entriesDrawn(frame());
    EXPECT_EQ(entries[5].args, (std::vector<long long>{rightListX, 160, red, 2}));
}

struct ButtonSetCase {
    int newEntry;
    std::vector<int> buttons;
};

void PrintTo(const ButtonSetCase& c, std::ostream* os) { *os << "newEntryIndex " << c.newEntry; }

class RankingButtonSet : public RankingView, public ::testing::WithParamInterface<ButtonSetCase> {};

TEST_P(RankingButtonSet, ShownAfterTheFadeInWithTheirLabels) {
    newEntryIndex = GetParam().newEntry;
    Frame during = frameAt(enterClock, 250);
    EXPECT_TRUE(recCallsOf(during, "DrawBox").empty());
    Frame last = frameAt(enterClock, 500);  // the fade-in ends after this frame's drawing
    EXPECT_TRUE(recCallsOf(last, "DrawBox").empty());

    Frame f = frame();
    EXPECT_EQ(buttonsDrawn(f), GetParam().buttons);
    EXPECT_EQ(hoverFillDrawn(f), noButton);
    auto strings = recCallsOf(f, "DrawString");
    ASSERT_EQ(strings.size(), 1 + GetParam().buttons.size());
    for (size_t k = 0; k < GetParam().buttons.size(); ++k) {
        int i = GetParam().buttons[k];
        EXPECT_EQ(strings[1 + k].text, buttonLabels[i]);
        EXPECT_EQ(strings[1 + k].args, (std::vector<long long>{labelX[i], labelY, white, 2, 0, 0}));
    }
    for (const auto& box : recCallsOf(f, "DrawBox")) EXPECT_EQ(box.args[4], white);
}

INSTANTIATE_TEST_SUITE_P(Sets, RankingButtonSet,
                         ::testing::Values(ButtonSetCase{-1, {backButton}},
                                           ButtonSetCase{10, {retryButton, titleButton}},
                                           ButtonSetCase{2, {retryButton, titleButton}}));

TEST_F(RankingView, RankedGameShowsRedEntryAndBothButtons) {
    newEntryIndex = 2;
    finishFadeIn();
    Frame f = frame();
    EXPECT_EQ(entriesDrawn(f)[2].args[2], red);
    EXPECT_EQ(buttonsDrawn(f), (std::vector<int>{retryButton, titleButton}));
}

struct HoverCase {
    int newEntry;
    int x, y;
    int hovered;
};

void PrintTo(const HoverCase& c, std::ostream* os) {
    *os << "newEntryIndex " << c.newEntry << " at (" << c.x << ", " << c.y << ")";
}

class RankingHover : public RankingView, public ::testing::WithParamInterface<HoverCase> {};

// The hover found by a frame's update is drawn by the next frame.
TEST_P(RankingHover, EveryEdgeInclusiveOnePixelBeyondNot) {
    newEntryIndex = GetParam().newEntry;
    finishFadeIn();
    frameWithMouse(GetParam().x, GetParam().y, false);
    EXPECT_EQ(hoverFillDrawn(frame()), GetParam().hovered);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, RankingHover,
    ::testing::Values(
        // "リトライ" [71, 395, 284, 445]
        HoverCase{2, 71, 395, retryButton}, HoverCase{2, 284, 445, retryButton},
        HoverCase{2, 71, 445, retryButton}, HoverCase{2, 284, 395, retryButton},
        HoverCase{2, 70, 420, noButton}, HoverCase{2, 285, 420, noButton},
        HoverCase{2, 150, 394, noButton}, HoverCase{2, 150, 446, noButton},
        // the gap between the two
        HoverCase{2, 320, 420, noButton}, HoverCase{2, 354, 420, noButton},
        // "タイトルへ" [355, 395, 568, 445]
        HoverCase{2, 355, 395, titleButton}, HoverCase{2, 568, 445, titleButton},
        HoverCase{2, 569, 420, noButton}, HoverCase{2, 450, 394, noButton},
        HoverCase{2, 450, 446, noButton},
        // an unranked game offers the same two
        HoverCase{10, 71, 395, retryButton}, HoverCase{10, 568, 445, titleButton},
        // "戻る" [240, 395, 400, 445], alone
        HoverCase{-1, 240, 395, backButton}, HoverCase{-1, 400, 445, backButton},
        HoverCase{-1, 239, 420, noButton}, HoverCase{-1, 401, 420, noButton},
        HoverCase{-1, 320, 394, noButton}, HoverCase{-1, 320, 446, noButton},
        // where the buttons of a game would be, nothing is hovered when only viewing
        HoverCase{-1, 100, 420, noButton}, HoverCase{-1, 500, 420, noButton},
        // "戻る" is never hovered after a game, not even on its own place
        HoverCase{2, 300, 420, noButton},
        // outside the window
        HoverCase{2, -5, 420, noButton}, HoverCase{-1, 320, 480, noButton}));

TEST_F(RankingView, HoverFollowsTheCursorEveryFrame) {
    newEntryIndex = 10;
    finishFadeIn();
    frameWithMouse(retryX, insideY, false);
    EXPECT_EQ(hoverFillDrawn(frameWithMouse(titleX, insideY, false)), retryButton);
    EXPECT_EQ(hoverFillDrawn(frameWithMouse(gapX, insideY, true)), titleButton);
    EXPECT_EQ(hoverFillDrawn(frameWithMouse(gapX, insideY, true)), noButton);
}

TEST_F(RankingView, MouseIsIgnoredDuringTheFadeIn) {
    recSetMouse(retryX, insideY);
    newEntryIndex = 2;
    finishFadeIn();
    // The first frame with buttons shows no hover: the fade-in never tested it.
    EXPECT_EQ(hoverFillDrawn(frame()), noButton);
}

// ---- fades ----

TEST_F(RankingView, FirstFrameAfterEntryIsBlack) {
    expectFadingFrame(frameAt(enterClock, 16), 0);
}

TEST_F(RankingView, FadeInDrawsEachValueOnTheFollowingFrame) {
    // Frames at e = 16, 250, 499 and 500 compute 8, 127, 254 and 255.
    expectFadingFrame(frameAt(enterClock, 16), 0);
    expectFadingFrame(frameAt(enterClock, 250), 8);
    expectFadingFrame(frameAt(enterClock, 499), 127);
    Frame last = frameAt(enterClock, 500);
    expectFadingFrame(last, 254);  // still below full: the fade-in ends after drawing it
    EXPECT_TRUE(buttonsDrawn(last).empty());
    Frame full = frameAt(enterClock, 516);
    EXPECT_TRUE(recCallsOf(full, "SetDrawBrightness").empty());
    expectDrawnAt(full, 255);
    EXPECT_FALSE(buttonsDrawn(full).empty());
}

TEST_F(RankingView, FadeOutDrawsEachValueOnTheFollowingFrameThenRunsTheAction) {
    finishFadeIn();
    frameWithMouse(backX, insideY, true);
    recSetClock(enterClock + 2000);
    Frame firing = frameWithMouse(backX, insideY, false);
    EXPECT_TRUE(recCallsOf(firing, "SetDrawBrightness").empty());
    EXPECT_EQ(hoverFillDrawn(firing), backButton);

    const int fired = enterClock + 2000;
    // Frames at e = 16, 250, 499 compute 247, 128, 1; each is drawn by the next frame.
    Frame first = frameAt(fired, 16);
    expectFadingFrame(first, 255);
    EXPECT_EQ(hoverFillDrawn(first), backButton);
    expectFadingFrame(frameAt(fired, 250), 247);
    expectFadingFrame(frameAt(fired, 499), 128);
    EXPECT_EQ(currentScreen, screenRanking);
    Frame last = frameAt(fired, 500);
    expectFadingFrame(last, 1);  // drawn before the action runs
    EXPECT_EQ(hoverFillDrawn(last), backButton);
    EXPECT_EQ(currentScreen, screenTitle);
}

TEST_F(RankingView, FiredButtonStaysFilledWhereverTheCursorGoes) {
    newEntryIndex = 2;
    finishFadeIn();
    frameWithMouse(titleX, insideY, true);
    frameWithMouse(titleX, insideY, false);
    recSetClock(enterClock + 600);
    EXPECT_EQ(hoverFillDrawn(frameWithMouse(retryX, insideY, false)), titleButton);
    EXPECT_EQ(hoverFillDrawn(frameWithMouse(retryX, insideY, true)), titleButton);
    EXPECT_EQ(hoverFillDrawn(frameWithMouse(retryX, insideY, false)), titleButton);
}

// Times read across the clock's wrap from 2147483647 to 0 still run the fade.
TEST_F(RankingView, FadeInCarriesOnAcrossTheClockWrap) {
    recSetClock(2147483600);
    rankingViewEnter();
    recSetClock(2147483647);
    expectFadingFrame(frame(), 0);  // e = 47 computes 23
    recSetClock(100);
    expectFadingFrame(frame(), 23);  // e = 148 computes 75
    recSetClock(452);
    expectFadingFrame(frame(), 75);  // e = 500 ends the fade-in
    EXPECT_TRUE(recCallsOf(frame(), "SetDrawBrightness").empty());
}

TEST_F(RankingView, LongStallEndsTheFadesAtOnce) {
    frameAt(enterClock, 10000000);
    EXPECT_TRUE(recCallsOf(frame(), "SetDrawBrightness").empty());
    frameWithMouse(backX, insideY, true);
    recSetClock(enterClock + 10000000);
    frameWithMouse(backX, insideY, false);
    frameAt(enterClock + 10000000, 2000000000);
    EXPECT_EQ(currentScreen, screenTitle);
}

// ---- firing ----

struct ActionCase {
    const char* name;
    int newEntry;
    int x, y;
    bool toTitle;  // titleEnter; otherwise startGame
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

class RankingAction : public RankingView, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(RankingAction, FiresOnReleaseWithSoundAndActsAfterTheFadeOut) {
    const ActionCase& c = GetParam();
    newEntryIndex = c.newEntry;
    finishFadeIn();
    frameWithMouse(c.x, c.y, false);
    frameWithMouse(c.x, c.y, true);  // the press
    EXPECT_EQ(buttonSoundsPlayed(), 0);
    frameWithMouse(c.x, c.y, true);  // held
    EXPECT_EQ(buttonSoundsPlayed(), 0);
    recSetClock(enterClock + 1000);
    frameWithMouse(c.x, c.y, false);  // the release fires
    EXPECT_EQ(buttonSoundsPlayed(), 1);
    EXPECT_EQ(currentScreen, screenRanking);

    frameAt(enterClock + 1000, 499);
    EXPECT_EQ(currentScreen, screenRanking);
    frameAt(enterClock + 1000, 500);
    EXPECT_EQ(currentScreen, c.toTitle ? screenTitle : screenPlay);
    EXPECT_EQ(buttonSoundsPlayed(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, RankingAction,
    ::testing::Values(ActionCase{"RetryAfterRankedGame", 2, retryX, insideY, false},
                      ActionCase{"RetryAfterUnrankedGame", 10, 71, 395, false},
                      ActionCase{"TitleAfterRankedGame", 2, titleX, insideY, true},
                      ActionCase{"TitleAfterUnrankedGame", 10, 568, 445, true},
                      ActionCase{"BackWhenViewing", -1, backX, insideY, true},
                      ActionCase{"BackOnItsCorner", -1, 400, 445, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct PressStep {
    int x, y;
    bool held;
};

struct PressCase {
    const char* name;
    std::vector<PressStep> steps;  // after the fade-in, one frame each
    bool fires;
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class RankingPress : public RankingView, public ::testing::WithParamInterface<PressCase> {};

TEST_P(RankingPress, FiresOnlyWhenPressedAndReleasedOverTheSameButton) {
    newEntryIndex = 2;
    finishFadeIn();
    frameWithMouse(gapX, 200, false);
    for (const auto& s : GetParam().steps) frameWithMouse(s.x, s.y, s.held);
    EXPECT_EQ(buttonSoundsPlayed(), GetParam().fires ? 1 : 0);
    EXPECT_EQ(fadingOut(), GetParam().fires);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RankingPress,
    ::testing::Values(
        PressCase{"PressAndReleaseOnOne", {{retryX, insideY, true}, {retryX, insideY, false}}, true},
        PressCase{"PressOnOneReleaseOnTheOther",
                  {{retryX, insideY, true}, {titleX, insideY, true}, {titleX, insideY, false}},
                  false},
        PressCase{"PressOutsideReleaseOnOne",
                  {{gapX, insideY, true}, {titleX, insideY, true}, {titleX, insideY, false}},
                  false},
        PressCase{"PressOnOneReleaseOutside",
                  {{titleX, insideY, true}, {titleX, 300, false}}, false},
        PressCase{"LeaveAndComeBackBeforeRelease",
                  {{titleX, insideY, true}, {gapX, 300, true}, {titleX, 400, true},
                   {titleX, 400, false}},
                  true},
        PressCase{"HoldingNeverFires",
                  {{retryX, insideY, true}, {retryX, insideY, true}, {retryX, insideY, true}},
                  false},
        PressCase{"ReleaseWithoutPress", {{retryX, insideY, false}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RankingView, PressDuringTheFadeInNeverFires) {
    newEntryIndex = 2;
    recSetMouse(retryX, insideY);
    recSetButtons(1);
    frameAt(enterClock, 16);  // the press
    frameAt(enterClock, 500);
    frame();
    recSetButtons(0);
    frame();  // released over the button in the buttons phase
    EXPECT_EQ(buttonSoundsPlayed(), 0);
    EXPECT_FALSE(fadingOut());
}

TEST_F(RankingView, PressHeldFromBeforeEntryNeverFires) {
    recSetMouse(backX, insideY);
    recSetButtons(1);
    updateInput();  // pressed on the screen before
    rankingViewEnter();
    finishFadeIn();
    frame();
    recSetButtons(0);
    frame();
    EXPECT_EQ(buttonSoundsPlayed(), 0);
    EXPECT_FALSE(fadingOut());
}

TEST_F(RankingView, NextVisitStartsBlackWithNoHoverOrPressRemembered) {
    newEntryIndex = 2;
    finishFadeIn();
    // First visit: press on "タイトルへ", release beside it, then fire "リトライ".
    frameWithMouse(titleX, insideY, true);
    frameWithMouse(gapX, insideY, false);
    frameWithMouse(retryX, insideY, true);
    recSetClock(enterClock + 1000);
    frameWithMouse(retryX, insideY, false);
    frameAt(enterClock + 1000, 500);
    ASSERT_NE(currentScreen, screenRanking);

    // Second visit, with the cursor already on "タイトルへ".
    recSetMouse(titleX, insideY);
    newEntryIndex = 10;
    const int reentered = enterClock + 5000;
    recSetClock(reentered);
    rankingViewEnter();
    EXPECT_EQ(currentScreen, screenRanking);
    Frame first = frameAt(reentered, 16);
    expectFadingFrame(first, 0);
    EXPECT_TRUE(buttonsDrawn(first).empty());
    recSetButtons(1);
    frameAt(reentered, 250);  // a press during the fade-in is not remembered
    frameAt(reentered, 500);
    Frame firstWithButtons = frame();
    EXPECT_EQ(hoverFillDrawn(firstWithButtons), noButton);
    EXPECT_EQ(buttonsDrawn(firstWithButtons), (std::vector<int>{retryButton, titleButton}));
    recSetButtons(0);
    frame();  // released over the button pressed on the first visit
    EXPECT_EQ(buttonSoundsPlayed(), 1);  // only the first visit's firing
    EXPECT_FALSE(fadingOut());
}

}  // namespace
