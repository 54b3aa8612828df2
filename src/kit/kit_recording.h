// The recording kit: a stand-in for the real kit in game tests.
//
// It scripts what the game reads (clock, mouse, random draws, module path, files,
// the results of start-up calls) and records every call the game makes, with its
// arguments and the brightness in force, so a test can assert what a frame drew
// and played. Fonts have a fixed width per character: a single-byte character is
// size/2 pixels wide, a double-byte one size pixels.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct KitCall {
    std::string op;          // the kit function without its "kit" prefix: "DrawBox", "PlaySound", ...
    std::vector<long long> args;  // integer arguments in call order (text arguments left out)
    std::string text;        // the text drawn or measured; for DrawFormatString the formatted text
    std::string format;      // DrawFormatString only: the format as passed
    int brightR = 255, brightG = 255, brightB = 255;  // brightness in force at the call
};

struct RecordingFont {
    int size;
    std::vector<long long> createArgs;
};

// Back to a fresh kit: no calls, clock 0, mouse (0, 0) and no buttons, no random draws
// queued, every sound loadable, no files, every start-up call succeeding.
void recReset();
// Like recReset, but the fonts already created and the sounds already loaded stay valid
// under their handles, as they do for the whole run of the program: for tests whose
// screen makes them once per process.
void recResetKeepingResources();

// ---- what the game reads ----
void recSetClock(int ms);
void recAdvanceClock(int ms);
void recSetMouse(int x, int y);
void recSetButtons(int bits);
void recSetMousePositionFails(bool fails);
// Values kitRandom returns, in order. When the queue is empty kitRandom returns 0 and
// counts the underflow in recRandomUnderflows().
void recQueueRandom(const std::vector<int>& values);
const std::vector<int>& recRandomRequests();  // every n passed to kitRandom, in order
int recRandomUnderflows();

void recSetWindowModeResult(int result);
void recSetInitResult(int result);
// kitProcessMessages returns `result` from the `afterCalls`-th call on (0-based).
void recSetProcessMessagesResult(int result, int afterCalls = 0);
// Runs `script` at the start of every kitProcessMessages call with that call's 0-based
// number, so a test can move the clock and the mouse between passes of the main loop.
void recSetPassScript(std::function<void(int call)> script);
void recSetSoundMissing(const std::string& fileName);

// Files that kitOpenFile can read and that CreateFileA/WriteFile/MoveFileExA write.
std::map<std::string, std::string>& recFiles();
// Makes the next call of the named operation fail ("OpenFile", "ReadFile", "CreateFileA",
// "WriteFile", "FlushFileBuffers", "MoveFileExA", "CloseHandle").
void recFailNext(const std::string& op);

// Module path returned by GetModuleFileNameA/W (as bytes; the W form widens each byte
// that is ASCII and maps Shift-JIS pairs to U+FFFD-free code units one by one).
void recSetModulePath(const std::string& path);
void recSetModulePathW(const std::u16string& path);
void recSetLoadLibraryFails(bool fails);
void recSetMissingProc(const std::string& name);
const std::vector<std::string>& recCurrentDirectories();  // every SetCurrentDirectory path, as UTF-8

// ---- what the game did ----
const std::vector<KitCall>& recCalls();
void recClearCalls();
std::vector<KitCall> recCallsOf(const std::string& op);
// The calls of one kind among `calls` (a frame, say), in order.
std::vector<KitCall> recCallsOf(const std::vector<KitCall>& calls, const std::string& op);
// The calls since the last Present (or since the start), the frame being drawn.
std::vector<KitCall> recCurrentFrame();
// Calls between the (n-1)-th and n-th Present, n from 1; the Present itself left out.
std::vector<KitCall> recFrame(int n);
int recPresentCount();
// File name that a sound handle was loaded from ("" for -1 or unknown).
std::string recSoundName(long long handle);
// File names of the sounds played, in order (handle -1 gives "").
std::vector<std::string> recSoundsPlayed();
const RecordingFont* recFont(long long handle);
