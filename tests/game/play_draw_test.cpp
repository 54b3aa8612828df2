// What a frame of the play screen draws, phase by phase.
#include "game/play_test_support.h"

namespace {

using PlayDraw = PlayScreenTest;
using Args = std::vector<long long>;

// Keeps the calls whose op starts with "Draw"; rfind at position 0 is a prefix test.
std::vector<KitCall> drawCalls(const std::vector<KitCall>& calls) {
    std::vector<KitCall> out;
    for (const KitCall& c : calls)
        if (c.op.rfind("Draw", 0) == 0) out.push_back(c);
    return out;
}

// The rendered text of each DrawFormatString call made with this exact format string.
std::vector<std::string> textsDrawnWith(const std::vector<KitCall>& calls, const char* format) {
    std::vector<std::string> out;
    for (const KitCall& c : calls)
        if (c.op == "DrawFormatString" && c.format == format) out.push_back(c.text);
    return out;
}

TEST_F(PlayDraw, TheCountdownDigitIsCentredAndDarkensEachSecond) {
    struct Step {
        int sinceCountdownStart;  // the clock minus countdownStart
        const char* digit;
        int grey;
    };
    // The grey fits 255 − t × 255 / 1000 rounded down, within each second: t = 3 gives 0.77, so
    // 255; t = 4 gives 1.02, so 254; t = 999 gives 254.7, so 1. At 1500 the digit "2" is 500 ms
    // into its own second, which gives 128.
    const Step steps[] = {{1, "3", 255}, {3, "3", 255},   {4, "3", 254},
                          {500, "3", 128}, {999, "3", 1}, {1500, "2", 128}};
    deal();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sinceCountdownStart);
        const auto calls = frameAt(countdownStart + s.sinceCountdownStart);
        const auto measured = recCallsOf(calls, "MeasureString");
        ASSERT_EQ(measured.size(), 1u);
        EXPECT_EQ(measured[0].text, s.digit);
        EXPECT_EQ(measured[0].args, (Args{1, countdownFont, 0, 120}));
        const auto packed = recCallsOf(calls, "PackColour");
        ASSERT_EQ(packed.size(), 1u);
        EXPECT_EQ(packed[0].args, (Args{s.grey, s.grey, s.grey}));

        // The digit and nothing else: (640 - 120) / 2 across, H / 4 down.
        const auto drawn = drawCalls(calls);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].op, "DrawString");
        EXPECT_EQ(drawn[0].text, s.digit);
        const long long grey = s.grey;
        // The drawn colour packs the grey into 0xRRGGBB, with the same value in each byte.
        EXPECT_EQ(drawn[0].args, (Args{260, 120, (grey << 16) | (grey << 8) | grey, countdownFont, 0, 0}));
    }
}

TEST_F(PlayDraw, PlayingDrawsGhostsThenKanaThenTimeAndDone) {
    dealAndPlay();
    pressAt(119, 20);  // cell 2, flies left
    recSetMouse(140, 100);
    recSetButtons(0);
    frameAfter(16);
    discardCell(20);
    recSetMouse(0, 300);
    const auto calls = drawCalls(frameAfter(100));
    // Two ghosts, the 160 kana, the time, the button box and its label.
    ASSERT_EQ(calls.size(), 2u + 160u + 1u + 1u + 1u);

    // The ghosts of both discarded cells at home, before any white kana.
    EXPECT_EQ(calls[0].args, (Args{board[2].homeX, board[2].homeY, playGhostGrey, kanaFont, 0, 0}));
    EXPECT_EQ(calls[1].args, (Args{board[20].homeX, board[20].homeY, playGhostGrey, kanaFont, 0, 0}));
    for (int i = 0; i < kCellCount; ++i) {
        const KitCall& c = calls[2 + static_cast<size_t>(i)];
        EXPECT_EQ(c.op, "DrawString");
        EXPECT_EQ(c.text, board[i].kana);
        EXPECT_EQ(c.args, (Args{board[i].drawX, board[i].drawY, playWhite, kanaFont, 0, 0}));
    }
    EXPECT_LT(board[2].drawX, board[2].homeX);  // drawn where its flight has taken it

    // Index 162 is the first call after the 2 ghosts and the 160 kana.
    const KitCall& time = calls[162];
    EXPECT_EQ(time.op, "DrawFormatString");
    EXPECT_EQ(time.format, "%02d'%02d\"%02d");
    EXPECT_EQ(time.args, (Args{64, 433, playWhite, kanaFont}));
    EXPECT_EQ(calls[163].op, "DrawBox");
    EXPECT_EQ(calls[163].args, (Args{384, 430, 576, 470, playWhite, 0}));
    EXPECT_EQ(calls[164].text, "完了");
    EXPECT_EQ(calls[164].args, (Args{446, 433, playWhite, kanaFont, 0, 0}));
}

// The dark-grey fill is drawn first, then the white outline over it.
TEST_F(PlayDraw, TheHoveredButtonIsFilledUnderItsOutline) {
    dealAndPlay();
    recSetMouse(kDoneX, kDoneY);
    const auto boxes = recCallsOf(frameAfter(16), "DrawBox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].args, (Args{384, 430, 576, 470, playDarkGrey, 1}));
    EXPECT_EQ(boxes[1].args, (Args{384, 430, 576, 470, playWhite, 0}));
}

// The time reads as minutes'seconds"hundredths. For example, 83456 ms is 1 min, 23 s and 456 ms,
// which gives 01'23"45. Minutes are not wrapped at 60.
TEST_F(PlayDraw, TheTimeReadsMinutesSecondsAndHundredths) {
    const std::pair<int, const char*> cases[] = {{0, "00'00\"00"},       {83456, "01'23\"45"},
                                                 {59999, "00'59\"99"},   {3600000, "60'00\"00"},
                                                 {5999999, "99'59\"99"}};
    dealAndPlay();
    const int start = playStartTime;
    for (const auto& [ms, text] : cases) {
        const auto calls = frameAt(start + ms);
        EXPECT_EQ(textsDrawnWith(calls, "%02d'%02d\"%02d"), std::vector<std::string>{text});
    }
}

// Each test starts with judging already begun at j; drawnAt(t) returns only the draw calls of the
// frame at j + t.
class PlayDrawJudging : public PlayScreenTest {
protected:
    // Cell 0 right (1000-1100), cell 1 a kept target (1100-1600, +10), cell 2 a wrong
    // discard (1600-2100, +5), every later cell right.
    void SetUp() override {
        // The base fixture's SetUp must run first, before any dealing.
        PlayScreenTest::SetUp();
        dealAndPlay({1});
        discardCell(2);
        j = clickDone();
    }
    std::vector<KitCall> drawnAt(int t) { return drawCalls(frameAt(j + t)); }
    int j = 0;
};

// The DrawCircle arguments expected on a cell judged right: its centre, 18 and playRed.
Args circleOn(int cell) {
    return Args{board[cell].centerX, board[cell].centerY, 18, playRed, 0, 1};
}

// The two diagonals of a 36 px square about the cell centre: the mark for a wrong cell.
std::vector<Args> crossOn(int cell) {
    const long long x = board[cell].centerX, y = board[cell].centerY;
    return {Args{x - 18, y - 18, x + 18, y + 18, playRed, 1},
            Args{x + 18, y - 18, x - 18, y + 18, playRed, 1}};
}

// The arguments of every call with this op, in recorded order.
std::vector<Args> argsOf(const std::vector<KitCall>& calls, const std::string& op) {
    std::vector<Args> out;
    for (const KitCall& c : calls)
        if (c.op == op) out.push_back(c.args);
    return out;
}

TEST_F(PlayDrawJudging, BeforeTheFirstSlotOnlyTheBoardAndTheTime) {
    const auto calls = drawnAt(999);
    // The single ghost is cell 2, the wrong discard; no mark, line or box is drawn yet.
    EXPECT_EQ(calls.size(), 1u + 160u + 1u);  // one ghost, the kana, the time
    EXPECT_TRUE(recCallsOf(calls, "DrawCircle").empty());
    EXPECT_TRUE(recCallsOf(calls, "DrawLine").empty());
    EXPECT_TRUE(recCallsOf(calls, "DrawBox").empty());
}

// Each cell's mark appears when its slot starts and stays afterwards. A penalty text shows only
// within its own slot: +10 during 1100–1599, then +5 from 1600.
TEST_F(PlayDrawJudging, MarksStayAndThePenaltyShowsOnlyInsideItsSlot) {
    auto calls = drawnAt(1000);
    EXPECT_EQ(argsOf(calls, "DrawCircle"), std::vector<Args>{circleOn(0)});
    EXPECT_TRUE(textsDrawnWith(calls, "+%dsec").empty());

    calls = drawnAt(1100);
    EXPECT_EQ(argsOf(calls, "DrawCircle"), std::vector<Args>{circleOn(0)});
    EXPECT_EQ(argsOf(calls, "DrawLine"), crossOn(1));
    EXPECT_EQ(textsDrawnWith(calls, "+%dsec"), std::vector<std::string>{"+10sec"});
    // The penalty is the last formatted string, drawn in red at (256, 433), after the time.
    EXPECT_EQ(recCallsOf(calls, "DrawFormatString").back().args, (Args{256, 433, playRed, kanaFont}));

    calls = drawnAt(1599);
    EXPECT_EQ(textsDrawnWith(calls, "+%dsec"), std::vector<std::string>{"+10sec"});

    calls = drawnAt(1600);
    EXPECT_EQ(textsDrawnWith(calls, "+%dsec"), std::vector<std::string>{"+5sec"});
    std::vector<Args> lines = crossOn(1);
    for (const Args& a : crossOn(2)) lines.push_back(a);
    EXPECT_EQ(argsOf(calls, "DrawLine"), lines);

    calls = drawnAt(2100);
    EXPECT_TRUE(textsDrawnWith(calls, "+%dsec").empty());
    EXPECT_EQ(argsOf(calls, "DrawLine"), lines);
    // Cell 3's circle appears at 2100, once cell 2's slot ends.
    EXPECT_EQ(argsOf(calls, "DrawCircle"), (std::vector<Args>{circleOn(0), circleOn(3)}));
    EXPECT_TRUE(recCallsOf(calls, "DrawBox").empty());  // no button while judging
}

// At judgeTotal every mark is shown: 158 circles for the right cells and 2 crosses of 2 lines
// each. The button now reads "次へ".
TEST_F(PlayDrawJudging, TheEndFrameShowsEveryMarkAndNext) {
    recSetMouse(0, 300);
    drawnAt(judgeTotal - 1);
    EXPECT_EQ(judgeDone, 0);
    const auto calls = drawnAt(judgeTotal);
    EXPECT_EQ(recCallsOf(calls, "DrawCircle").size(), 158u);
    EXPECT_EQ(recCallsOf(calls, "DrawLine").size(), 4u);
    EXPECT_TRUE(textsDrawnWith(calls, "+%dsec").empty());
    EXPECT_EQ(argsOf(calls, "DrawBox"), (std::vector<Args>{{384, 430, 576, 470, playWhite, 0}}));
    EXPECT_EQ(calls.back().text, "次へ");
    EXPECT_EQ(calls.back().args, (Args{446, 433, playWhite, kanaFont, 0, 0}));
}

TEST_F(PlayDrawJudging, TheFadeOutDimsTheLastJudgingPicture) {
    // The frames go: reach the end of judging, hover over "次へ", press, release. The release starts
    // the fade-out.
    frameAt(j + judgeTotal);
    recSetMouse(kDoneX, kDoneY);
    const auto lastJudging = frameAfter(16);
    recSetButtons(1);
    frameAfter(16);
    recSetButtons(0);
    frameAfter(16);
    ASSERT_EQ(playPhase, playPhaseFadeOut);
    const int f = fadeStart;

    recSetMouse(0, 0);  // off the button: the fill stays
    const auto calls = frameAt(f + 250);
    // At 250 ms into a 500 ms fade the level is 128, the same value the help screen's fade-out
    // gives.
    ASSERT_EQ(fadeBright, 128);
    size_t firstBrightness = calls.size(), firstDraw = calls.size();
    // The scan runs backwards, so each index is left at the first matching call.
    for (size_t i = calls.size(); i-- > 0;) {
        if (calls[i].op == "SetDrawBrightness") firstBrightness = i;
        if (calls[i].op.rfind("Draw", 0) == 0) firstDraw = i;
    }
    // The brightness is set before the first draw, so every draw is dimmed.
    EXPECT_LT(firstBrightness, firstDraw);
    const auto brightness = recCallsOf(calls, "SetDrawBrightness");
    ASSERT_EQ(brightness.size(), 2u);
    EXPECT_EQ(brightness[0].args, (Args{128, 128, 128}));
    EXPECT_EQ(brightness[1].args, (Args{255, 255, 255}));
    EXPECT_EQ(calls.back().op, "SetDrawBrightness");

    const auto drawn = drawCalls(calls);
    const auto before = drawCalls(lastJudging);
    // The same picture as the last judging frame, call for call, with every draw at 128.
    ASSERT_EQ(drawn.size(), before.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].op, before[i].op) << i;
        EXPECT_EQ(drawn[i].args, before[i].args) << i;
        EXPECT_EQ(drawn[i].text, before[i].text) << i;
        EXPECT_EQ(drawn[i].brightR, 128) << i;
    }
    // The button stays filled although the cursor has left it.
    EXPECT_EQ(argsOf(drawn, "DrawBox").front(), (Args{384, 430, 576, 470, playDarkGrey, 1}));
}

}  // namespace
