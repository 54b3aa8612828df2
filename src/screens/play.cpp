// The play screen's set-up: its fonts, colours, sounds and layout, the board's storage,
// the kana it is dealt from, and the deal that starts every game.
#include <memory>

#include "app/game.h"
#include "app/ui.h"
#include "kit/kit.h"
#include "screens/play.h"

// The kana to find. Stored as Shift-JIS: this file is compiled for code page 932.
const char* const kTargetKana[2] = {"お", "は"};

// Every other kana, in a fixed order: a given sequence of random draws deals a given board.
const char* const kOtherKana[71] = {
    "あ", "い", "う", "え", "か", "き", "く", "け", "こ", "さ",  //
    "し", "す", "せ", "そ", "た", "ち", "つ", "て", "と", "な",  //
    "に", "ぬ", "ね", "の", "ひ", "ふ", "へ", "ほ", "ま", "み",  //
    "む", "め", "も", "や", "ゆ", "よ", "ら", "り", "る", "れ",  //
    "ろ", "わ", "ゐ", "ゑ", "を", "ん", "が", "ぎ", "ぐ", "げ",  //
    "ご", "ざ", "じ", "ず", "ぜ", "ぞ", "だ", "ぢ", "づ", "で",  //
    "ど", "ば", "び", "ぶ", "べ", "ぼ", "ぱ", "ぴ", "ぷ", "ぺ",  //
    "ぽ",
};

// The board lives for the whole run; every game deals into the same cells.
static std::unique_ptr<BoardCell[]> boardStorage;
BoardCell* board = nullptr;
int boardRows = 0;
int boardCols = 0;

PlayPhase playPhase = playPhaseCountdown;
int countdownStart = 0;
int countdownDigit = 0;
int lastCountDigit = 0;
int playStartTime = 0;
int elapsedMs = 0;
int timeUp = 0;
int doneHover = 0;
int donePressed = 0;
int judgeStartTime = 0;
int judgeTotal = 0;
int judgeDone = 0;
int fadeBright = 0;
int fadeStart = 0;

int doneLeft = 0, doneTop = 0, doneRight = 0, doneBottom = 0;
int doneLabelX = 0;
int barTextY = 0;
int countdownFont = 0, kanaFont = 0;
KitColour playWhite = 0, playDarkGrey = 0, playGhostGrey = 0, playRed = 0;
int countSound = 0, startSound = 0, suteSound = 0, acSound = 0, waSound = 0, judgeEndSound = 0;

static int loadSound(const char* fileName) { return kitLoadSound(fileName, 3, -1); }

// What the cell height leaves beside the kana font's size, halved: the kana's top inset.
static int textInset(int h) { return (h / (boardRows + 2) - h / (boardRows + 4)) / 2; }

void playInit() {
    const int w = screenWidth();
    const int h = screenHeight();

    playWhite = kitPackColour(255, 255, 255);
    playDarkGrey = kitPackColour(64, 64, 64);
    playGhostGrey = kitPackColour(32, 32, 32);
    playRed = kitPackColour(255, 0, 0);

    countSound = loadSound("sounds/count.wav");
    startSound = loadSound("sounds/start.wav");
    suteSound = loadSound("sounds/sute.wav");
    acSound = loadSound("sounds/ac.wav");
    waSound = loadSound("sounds/wa.wav");
    judgeEndSound = loadSound("sounds/judgeend.wav");

    countdownFont = createGameFont(h / 2);
    boardRows = 10;
    kanaFont = createGameFont(h / 14);
    boardCols = w / (h / (boardRows + 2));

    // Value-initialised: every field of every cell zero.
    boardStorage = std::make_unique<BoardCell[]>(static_cast<size_t>(boardRows * boardCols));
    board = boardStorage.get();

    doneLeft = (6 * w) / 10;
    doneRight = (9 * w) / 10;
    doneTop = ((4 * boardRows + 3) * h) / (4 * boardRows + 8);
    doneBottom = ((4 * boardRows + 3) * h + 4 * h) / (4 * boardRows + 8);

    const char* doneLabel = "完了";
    const int labelWidth = textWidth(doneLabel, kanaFont);
    doneLabelX = (doneLeft + doneRight) / 2 - labelWidth / 2;
    barTextY = doneTop + textInset(h);
}

static void dealCell(BoardCell& c, int row, int col, int w, int h, int inset) {
    const int choice = kitRandom(9);
    if (choice != 0) {
        c.kana = kOtherKana[kitRandom(70)];
        c.isTarget = 0;
    } else {
        c.kana = kTargetKana[kitRandom(1)];
        c.isTarget = 1;
    }
    c.discarded = 0;
    c.centerX = ((2 * col + 1) * w) / (2 * boardCols);
    c.centerY = ((2 * row + 1) * h) / (2 * boardRows + 4);
    const int kanaWidth = textWidth(c.kana, kanaFont);
    c.velocityX = 0.0f;
    c.velocityY = 0.0f;
    c.homeX = c.drawX = c.centerX - kanaWidth / 2;
    c.homeY = c.drawY = (row * h) / (boardRows + 2) + inset;
}

void startGame() {
    const int w = screenWidth();
    const int h = screenHeight();
    const int inset = textInset(h);
    for (int row = 0; row < boardRows; ++row)
        for (int col = 0; col < boardCols; ++col)
            dealCell(board[row * boardCols + col], row, col, w, h, inset);

    setScreen(screenPlay);
    playPhase = playPhaseCountdown;
    // Read after the deal, so dealing never shortens the countdown.
    const int now = kitGetMilliseconds();
    countdownDigit = 3;
    lastCountDigit = 4;  // no digit has ticked yet: the first countdown frame ticks
    donePressed = 0;
    doneHover = 0;
    playStartTime = 0;
    countdownStart = now - 1;
    elapsedMs = 0;
}

void playFrame() {
    playUpdate();
    playDraw();
}
