// The play screen's one-time set-up and the deal that starts every game.
#include <cstring>
#include <string>

#include "game/play_test_support.h"

namespace {

using PlaySetup = PlayScreenTest;

// Collects the argument list of every call of op, in call order.
std::vector<std::vector<long long>> argsOf(const std::vector<KitCall>& calls,
                                           const std::string& op) {
    std::vector<std::vector<long long>> out;
    for (const KitCall& c : recCallsOf(calls, op)) out.push_back(c.args);
    return out;
}

TEST_F(PlaySetup, InitMakesColoursSoundsAndFontsInOrder) {
    const std::vector<KitCall>& calls = playInitRecord().calls;
    using Args = std::vector<std::vector<long long>>;
    // Four colours are packed in this order; playRed's value shows red in the high byte.
    EXPECT_EQ(argsOf(calls, "PackColour"),
              (Args{{255, 255, 255}, {64, 64, 64}, {32, 32, 32}, {255, 0, 0}}));
    EXPECT_EQ(playWhite, 0xFFFFFFu);
    EXPECT_EQ(playDarkGrey, 0x404040u);
    EXPECT_EQ(playGhostGrey, 0x202020u);
    EXPECT_EQ(playRed, 0xFF0000u);

    std::vector<std::string> loaded;
    for (const KitCall& c : recCallsOf(calls, "LoadSound")) {
        loaded.push_back(c.text);
        EXPECT_EQ(c.args[0], 3) << c.text;   // three overlapping plays
        EXPECT_EQ(c.args[1], -1) << c.text;
    }
    EXPECT_EQ(loaded, (std::vector<std::string>{"sounds/count.wav", "sounds/start.wav",
                                                "sounds/sute.wav", "sounds/ac.wav",
                                                "sounds/wa.wav", "sounds/judgeend.wav"}));
    // recSoundName maps a handle back to its file, which checks that each handle was stored in the
    // right variable.
    EXPECT_EQ(recSoundName(countSound), "sounds/count.wav");
    EXPECT_EQ(recSoundName(judgeEndSound), "sounds/judgeend.wav");

    // Default face, default thickness, 4 x 4 anti-aliasing; the countdown font first.
    const auto fonts = recCallsOf(calls, "CreateFont");
    ASSERT_EQ(fonts.size(), 2u);
    // The last argument is compared with the font variable, tying each created font to the
    // variable that holds it.
    EXPECT_EQ(fonts[0].args, (std::vector<long long>{240, -1, 18, -1, -1, 0, -1, countdownFont}));
    EXPECT_EQ(fonts[1].args, (std::vector<long long>{34, -1, 18, -1, -1, 0, -1, kanaFont}));
    EXPECT_EQ(fonts[0].text, "");  // no face name
}

TEST_F(PlaySetup, InitFixesLayoutAndAZeroedBoard) {
    EXPECT_EQ(boardRows, 10);
    EXPECT_EQ(boardCols, 16);
    // The "完了" button spans 384..576 by 430..470, a 192 × 40 box centred on x = 480.
    EXPECT_EQ(doneLeft, 384);
    EXPECT_EQ(doneTop, 430);
    EXPECT_EQ(doneRight, 576);
    EXPECT_EQ(doneBottom, 470);
    EXPECT_EQ(barTextY, 433);
    // The label's left edge is the button's centre minus half the measured width.
    EXPECT_EQ(doneLabelX, 480 - 68 / 2);  // "完了" is 68 px wide in the recording kit's font

    const auto measured = recCallsOf(playInitRecord().calls, "MeasureString");
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_EQ(measured[0].text, "完了");
    // "完了" is two double-byte Shift-JIS characters, hence 4 bytes.
    EXPECT_EQ(measured[0].args[0], 4);  // byte length
    EXPECT_EQ(measured[0].args[1], kanaFont);

    ASSERT_NE(playInitRecord().board, nullptr);
    // playInit leaves every field of every cell at zero; filling them is the deal's job.
    EXPECT_TRUE(playInitRecord().boardAllZero);
}

// The tables as Shift-JIS bytes: hiragana are contiguous in both Unicode and code page
// 932, so each entry's bytes follow from its code point.
std::string shiftJisHiragana(char16_t c) {
    // The lead byte is always 0x82 and the trail byte counts up from 0x9F at ぁ; for example あ is
    // one past ぁ and gets 0xA0.
    return std::string{'\x82', static_cast<char>(0x9F + (c - u'ぁ'))};
}

TEST_F(PlaySetup, KanaTablesAreShiftJisInIndexOrder) {
    EXPECT_EQ(std::string(kTargetKana[0]), "\x82\xA8");  // お
    EXPECT_EQ(std::string(kTargetKana[1]), "\x82\xCD");  // は
    const std::u16string others =
        u"あいうえかきくけこさしすせそたちつてとなにぬねのひふへほまみむめもやゆよらりるれ"
        u"ろわゐゑをんがぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽ";
    // 71 entries, matching the 0..70 index range the deal draws for non-targets.
    ASSERT_EQ(others.size(), 71u);
    for (size_t i = 0; i < others.size(); ++i)
        EXPECT_EQ(std::string(kOtherKana[i]), shiftJisHiragana(others[i])) << "index " << i;
}

TEST_F(PlaySetup, DealsCellByCellFromTwoDrawsEach) {
    // A scripted deal: cell i chooses i % 10 (0 means a target), then an index.
    std::vector<int> draws;
    for (int i = 0; i < kCellCount; ++i) {
        const int choice = i % 10;
        draws.push_back(choice);
        // Targets alternate between the two target kana every ten cells, and other cells step by 7
        // modulo 71 so that most table entries are used.
        draws.push_back(choice == 0 ? (i / 10) % 2 : (i * 7) % 71);
    }
    recQueueRandom(draws);
    recSetClock(kDealClock);
    startGame();

    ASSERT_EQ(recRandomRequests().size(), 320u);
    EXPECT_EQ(recRandomUnderflows(), 0);
    for (int i = 0; i < kCellCount; ++i) {
        const int choice = i % 10;
        // The requested values are the upper bounds: 9 for the choice, then 1 for the two target
        // kana or 70 for the 71 others.
        EXPECT_EQ(recRandomRequests()[2 * i], 9);
        EXPECT_EQ(recRandomRequests()[2 * i + 1], choice == 0 ? 1 : 70);

        const BoardCell& c = board[i];
        const int row = i / 16, col = i % 16;
        const char* kana = choice == 0 ? kTargetKana[(i / 10) % 2] : kOtherKana[(i * 7) % 71];
        SCOPED_TRACE("cell " + std::to_string(i));
        EXPECT_EQ(c.kana, kana);
        EXPECT_EQ(c.isTarget, choice == 0 ? 1 : 0);
        EXPECT_EQ(c.discarded, 0);
        // Cells are 40 px squares, so cell i's centre is at 40·col + 20 and 40·row + 20.
        EXPECT_EQ(c.centerX, 40 * col + 20);
        EXPECT_EQ(c.centerY, 40 * row + 20);
        // homeX centres the measured width on the cell; homeY is a fixed 3 px below the cell's
        // top.
        EXPECT_EQ(c.homeX, 40 * col + 20 - 34 / 2);  // each kana 34 px wide here
        EXPECT_EQ(c.homeY, 40 * row + 3);
        EXPECT_EQ(c.drawX, c.homeX);
        EXPECT_EQ(c.drawY, c.homeY);
        EXPECT_EQ(c.velocityX, 0.0f);
        EXPECT_EQ(c.velocityY, 0.0f);
    }

    // One width per cell, in kanaFont, by byte length; the clock read once, after the deal.
    const auto measured = recCallsOf("MeasureString");
    ASSERT_EQ(measured.size(), 160u);
    for (int i = 0; i < kCellCount; ++i) {
        EXPECT_EQ(measured[i].text, board[i].kana);
        // Each single kana is 2 bytes long.
        EXPECT_EQ(measured[i].args[0], 2);
        EXPECT_EQ(measured[i].args[1], kanaFont);
    }
    const std::vector<KitCall>& calls = recCalls();
    ASSERT_EQ(recCallsOf("GetMilliseconds").size(), 1u);
    // The clock is read after all the measuring, as the last kit call of startGame.
    EXPECT_EQ(calls.back().op, "GetMilliseconds");
}

TEST_F(PlaySetup, BoardsWithoutOrOnlyOfTargetsAreDealtAsDrawn) {
    // Draws of 1 then 0 on every cell give no target at all, and the deal still makes exactly 320
    // requests, never redrawing.
    deal({});
    EXPECT_EQ(recRandomRequests().size(), 320u);
    for (int i = 0; i < kCellCount; ++i) EXPECT_FALSE(board[i].isTarget);

    recResetKeepingResources();
    // All zeros choose a target with index 0 on every cell.
    recQueueRandom(std::vector<int>(320, 0));
    startGame();
    EXPECT_EQ(recRandomRequests().size(), 320u);
    for (int i = 0; i < kCellCount; ++i) {
        EXPECT_TRUE(board[i].isTarget);
        EXPECT_EQ(board[i].kana, kTargetKana[0]);
    }
}

TEST_F(PlaySetup, StartGameEntersTheCountdown) {
    currentScreen = screenTitle;
    deal();
    EXPECT_EQ(currentScreen, screenPlay);
    EXPECT_EQ(playPhase, playPhaseCountdown);
    // countdownStart is one millisecond before the deal's clock reading.
    EXPECT_EQ(countdownStart, kDealClock - 1);
    EXPECT_EQ(countdownDigit, 3);
    EXPECT_EQ(lastCountDigit, 4);
    EXPECT_EQ(doneHover, 0);
    EXPECT_EQ(donePressed, 0);
    EXPECT_EQ(playStartTime, 0);
    EXPECT_EQ(elapsedMs, 0);
}

TEST_F(PlaySetup, ANewGameRedealsTheSameStorageAndLeavesJudgingValues) {
    dealAndPlay({0});
    discardCell(1);
    const int judgeStart = clickDone();
    // This board has two wrong cells, kept target 0 and discarded cell 1, so its total is 18800
    // and 30000 ms is past the end.
    frameAt(judgeStart + 30000);  // the sequence has ended
    ASSERT_TRUE(judgeDone);
    const int total = judgeTotal;
    const BoardCell judged = board[1];

    recResetKeepingResources();
    deal();
    // The deal writes into the storage that playInit allocated.
    EXPECT_EQ(board, playInitRecord().board);  // never reallocated
    for (int i = 0; i < kCellCount; ++i) {
        EXPECT_EQ(board[i].discarded, 0);
        EXPECT_EQ(board[i].velocityX, 0.0f);
        EXPECT_EQ(board[i].velocityY, 0.0f);
        EXPECT_EQ(board[i].drawX, board[i].homeX);
        EXPECT_EQ(board[i].drawY, board[i].homeY);
    }
    // Judging values wait for the next judging to rewrite them.
    EXPECT_EQ(judgeDone, 1);
    EXPECT_EQ(judgeTotal, total);
    EXPECT_EQ(judgeStartTime, judgeStart);
    EXPECT_EQ(board[1].discardTime, judged.discardTime);
    EXPECT_EQ(board[1].judgeBegin, judged.judgeBegin);
    EXPECT_EQ(board[1].judgeEnd, judged.judgeEnd);
    // Cell 1 still holds the 5 s wrong-discard penalty from the previous game.
    EXPECT_EQ(board[1].penaltySeconds, 5);
    EXPECT_EQ(board[1].judgeApplied, 1);
}

}  // namespace
