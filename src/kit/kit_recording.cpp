// The recording kit (see kit_recording.h). Not thread-safe; tests run on one thread.
#include "kit/kit_recording.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"

namespace {

// A file opened for reading: its contents as they were when opened, and how far reads have got.
// Writing to the same name afterwards does not change what this handle reads.
struct OpenRead {
    std::string data;
    size_t pos = 0;
};

// The name a write handle appends to. The HANDLE given out is the address of a heap copy of this,
// and `writes` keeps a second copy keyed by that address.
struct OpenWrite {
    std::string name;
};

// Everything the recording kit remembers between calls. recReset replaces it whole;
// recResetKeepingResources carries only the sounds and fonts over.
struct State {
    std::vector<KitCall> calls;
    int clock = 0;
    int mouseX = 0, mouseY = 0, buttons = 0;
    bool mouseFails = false;
    // Values kitRandom hands out in order; randomNext is the next one to take, and each request
    // past the end counts as an underflow.
    std::vector<int> randomQueue;
    size_t randomNext = 0;
    std::vector<int> randomRequests;
    int randomUnderflows = 0;
    int windowModeResult = 0;
    int initResult = 0;
    // kitProcessMessages returns processResult from its call numbered processAfter (counting from
    // 0), and 0 before that; processCalls counts its calls so far.
    int processResult = 0;
    int processAfter = 0;
    int processCalls = 0;
    std::function<void(int)> passScript;
    std::vector<std::string> missingSounds;
    // Handles are 1-based positions in these vectors, so a handle never 0 and never reused while
    // the state lasts.
    std::vector<std::string> soundNames;           // by handle - 1
    std::vector<RecordingFont> fonts;              // by handle - 1
    int brightR = 255, brightG = 255, brightB = 255;
    std::map<std::string, std::string> files;
    std::vector<std::string> failNext;
    // Read handles start at 1, because kitOpenFile reports failure as 0.
    std::map<int, OpenRead> reads;
    int nextReadHandle = 1;
    std::map<HANDLE, OpenWrite> writes;
    std::string modulePath = "/game/kotarun";
    std::u16string modulePathW = u"/game/kotarun";
    bool loadLibraryFails = false;
    std::vector<std::string> missingProcs;
    std::vector<std::string> currentDirectories;
};

// A function-local static, so the state exists from its first use.
State& st() {
    static State s;
    return s;
}

// The brightness in force is stored with each call, so a test can see what brightness a draw was
// made under. The returned reference points into `calls` and holds only until the next record,
// which may reallocate the vector.
KitCall& record(const char* op, std::initializer_list<long long> args, const char* text = nullptr) {
    State& s = st();
    KitCall c;
    c.op = op;
    c.args = args;
    if (text) c.text = text;
    c.brightR = s.brightR;
    c.brightG = s.brightG;
    c.brightB = s.brightB;
    s.calls.push_back(std::move(c));
    return s.calls.back();
}

// Uses up the first queued failure for `op`. Each recFailNext entry fails exactly one later call
// of that kind; two entries fail the next two.
bool takeFailure(const char* op) {
    auto& f = st().failNext;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == op) {
            f.erase(f.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

bool contains(const std::vector<std::string>& v, const std::string& x) {
    for (const auto& e : v)
        if (e == x) return true;
    return false;
}

// Fixed-width text: single-byte characters half the size, double-byte ones the full size.
int textWidth(const char* text, int length, int size) {
    int width = 0;
    for (int i = 0; i < length && text[i] != '\0';) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // Shift-JIS lead bytes. For example, "A" followed by a two-byte character at size 20
        // measures 10 + 20 = 30.
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        // A lead byte that is the last byte within `length`, or that a NUL follows, counts as a
        // single-byte character.
        if (lead && i + 1 < length && text[i + 1] != '\0') {
            width += size;
            i += 2;
        } else {
            width += size / 2;
            i += 1;
        }
    }
    return width;
}

// Each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair becomes two.
std::string narrow(const std::u16string& w) {
    std::string out;
    for (char16_t c : w) {
        if (c < 0x80) out += static_cast<char>(c);
        else out += '?';
    }
    return out;
}

// A plain function whose address GetProcAddress can hand out for "SetCurrentDirectoryW".
BOOL procSetCurrentDirectoryW(const WCHAR* path) { return SetCurrentDirectoryW(path); }

}  // namespace

// ---- scripting ----

void recReset() { st() = State{}; }
// Sound and font handles issued before the reset keep resolving after it; every other setting, and
// the call log, start afresh.
void recResetKeepingResources() {
    State& s = st();
    std::vector<std::string> soundNames = std::move(s.soundNames);
    std::vector<RecordingFont> fonts = std::move(s.fonts);
    s = State{};
    s.soundNames = std::move(soundNames);
    s.fonts = std::move(fonts);
}
void recSetClock(int ms) { st().clock = ms; }
// The sum is taken in unsigned arithmetic, so a clock near INT_MAX wraps round instead of
// overflowing.
void recAdvanceClock(int ms) {
    st().clock = static_cast<int>(static_cast<unsigned>(st().clock) + static_cast<unsigned>(ms));
}
void recSetMouse(int x, int y) {
    st().mouseX = x;
    st().mouseY = y;
}
void recSetButtons(int bits) { st().buttons = bits; }
void recSetMousePositionFails(bool fails) { st().mouseFails = fails; }
// Appends to what is still queued, rather than replacing it.
void recQueueRandom(const std::vector<int>& values) {
    st().randomQueue.insert(st().randomQueue.end(), values.begin(), values.end());
}
const std::vector<int>& recRandomRequests() { return st().randomRequests; }
int recRandomUnderflows() { return st().randomUnderflows; }
void recSetWindowModeResult(int result) { st().windowModeResult = result; }
void recSetInitResult(int result) { st().initResult = result; }
// For example, (1, 2): the first two calls return 0, the third and every later one return 1.
void recSetProcessMessagesResult(int result, int afterCalls) {
    st().processResult = result;
    st().processAfter = afterCalls;
}
void recSetPassScript(std::function<void(int call)> script) { st().passScript = std::move(script); }
void recSetSoundMissing(const std::string& fileName) { st().missingSounds.push_back(fileName); }
std::map<std::string, std::string>& recFiles() { return st().files; }
void recFailNext(const std::string& op) { st().failNext.push_back(op); }
// Sets the wide path byte for byte from the narrow one; recSetModulePathW afterwards changes the
// wide one alone.
void recSetModulePath(const std::string& path) {
    st().modulePath = path;
    st().modulePathW.assign(path.begin(), path.end());
}
void recSetModulePathW(const std::u16string& path) { st().modulePathW = path; }
void recSetLoadLibraryFails(bool fails) { st().loadLibraryFails = fails; }
void recSetMissingProc(const std::string& name) { st().missingProcs.push_back(name); }
const std::vector<std::string>& recCurrentDirectories() { return st().currentDirectories; }

// ---- inspection ----

const std::vector<KitCall>& recCalls() { return st().calls; }
// Only the log is emptied; scripted results, files and handles stay.
void recClearCalls() { st().calls.clear(); }

std::vector<KitCall> recCallsOf(const std::vector<KitCall>& calls, const std::string& op) {
    std::vector<KitCall> out;
    for (const auto& c : calls)
        if (c.op == op) out.push_back(c);
    return out;
}

std::vector<KitCall> recCallsOf(const std::string& op) { return recCallsOf(st().calls, op); }

// The calls after the latest Present, not including it; everything so far when nothing has been
// presented yet.
std::vector<KitCall> recCurrentFrame() {
    std::vector<KitCall> out;
    for (const auto& c : st().calls) {
        if (c.op == "Present") out.clear();
        else out.push_back(c);
    }
    return out;
}

// The calls between Present number n-1 and Present number n, counting from 1. Empty when fewer
// than n frames were presented, or when n is below 1.
std::vector<KitCall> recFrame(int n) {
    std::vector<KitCall> out;
    int presents = 0;
    for (const auto& c : st().calls) {
        if (c.op == "Present") {
            if (++presents == n) return out;
            out.clear();
        } else {
            out.push_back(c);
        }
    }
    return {};
}

int recPresentCount() {
    int n = 0;
    for (const auto& c : st().calls)
        if (c.op == "Present") ++n;
    return n;
}

// A handle never issued, or -1 from a missing sound, gives the empty string.
std::string recSoundName(long long handle) {
    const auto& names = st().soundNames;
    if (handle < 1 || handle > static_cast<long long>(names.size())) return "";
    return names[static_cast<size_t>(handle - 1)];
}

// One name for each PlaySound in order, repeats included.
std::vector<std::string> recSoundsPlayed() {
    std::vector<std::string> out;
    for (const auto& c : st().calls)
        if (c.op == "PlaySound") out.push_back(recSoundName(c.args[0]));
    return out;
}

const RecordingFont* recFont(long long handle) {
    const auto& fonts = st().fonts;
    if (handle < 1 || handle > static_cast<long long>(fonts.size())) return nullptr;
    return &fonts[static_cast<size_t>(handle - 1)];
}

// ---- the kit ----

int kitSetWindowTitle(const char* title) {
    record("SetWindowTitle", {}, title);
    return 0;
}
int kitSetWindowIcon(int resourceId) {
    record("SetWindowIcon", {resourceId});
    return 0;
}
int kitChooseWindowMode(int windowed) {
    record("ChooseWindowMode", {windowed});
    return st().windowModeResult;
}
int kitInit() {
    record("Init", {});
    return st().initResult;
}
int kitShutdown() {
    record("Shutdown", {});
    return 0;
}
int kitSelectDrawTarget(int target) {
    record("SelectDrawTarget", {target});
    return 0;
}
int kitSetRunWhileInactive(int on) {
    record("SetRunWhileInactive", {on});
    return 0;
}
// The script runs before the result is decided, with this call's number counting from 0, so it can
// move the clock, the pointer or the buttons as if between frames.
int kitProcessMessages() {
    record("ProcessMessages", {});
    State& s = st();
    if (s.passScript) s.passScript(s.processCalls);
    return s.processCalls++ >= s.processAfter ? s.processResult : 0;
}
int kitClearDrawTarget() {
    record("ClearDrawTarget", {});
    return 0;
}
int kitPresent() {
    record("Present", {});
    return 0;
}

// Packs 0x00RRGGBB from the low byte of each channel, so 256 packs as 0.
KitColour kitPackColour(int r, int g, int b) {
    record("PackColour", {r, g, b});
    return (static_cast<KitColour>(r & 255) << 16) | (static_cast<KitColour>(g & 255) << 8) |
           static_cast<KitColour>(b & 255);
}
int kitSetDrawBrightness(int r, int g, int b) {
    record("SetDrawBrightness", {r, g, b});
    State& s = st();
    s.brightR = r;
    s.brightG = g;
    s.brightB = b;
    return 0;
}
int kitDrawBox(int left, int top, int right, int bottom, KitColour colour, int filled) {
    record("DrawBox", {left, top, right, bottom, colour, filled});
    return 0;
}
int kitDrawLine(int x1, int y1, int x2, int y2, KitColour colour, int thickness) {
    record("DrawLine", {x1, y1, x2, y2, colour, thickness});
    return 0;
}
int kitDrawCircle(int cx, int cy, int radius, KitColour colour, int filled, int thickness) {
    record("DrawCircle", {cx, cy, radius, colour, filled, thickness});
    return 0;
}

// The font's id is its 1-based place in `fonts`, which never shrinks. The face name goes only into
// the log.
int kitCreateFont(const char* faceName, int size, int thickness, int fontType, int charSet,
                  int edgeSize, int italic, int handle) {
    State& s = st();
    RecordingFont f{size, {size, thickness, fontType, charSet, edgeSize, italic, handle}};
    s.fonts.push_back(f);
    int id = static_cast<int>(s.fonts.size());
    record("CreateFont", {size, thickness, fontType, charSet, edgeSize, italic, handle, id},
           faceName);
    return id;
}
// An unknown font measures -1, and the call is still logged.
int kitMeasureString(const char* text, int byteLength, int font, int vertical) {
    const RecordingFont* f = recFont(font);
    int width = f ? textWidth(text, byteLength, f->size) : -1;
    record("MeasureString", {byteLength, font, vertical, width}, text);
    return width;
}
int kitDrawString(int x, int y, const char* text, KitColour colour, int font, KitColour edgeColour,
                  int vertical) {
    record("DrawString", {x, y, colour, font, edgeColour, vertical}, text);
    return recFont(font) ? 0 : -1;
}
// The formatted text is cut at 1023 bytes; the format string itself is kept as well. The reference
// `c` is used before any other call is recorded.
int kitDrawFormatString(int x, int y, KitColour colour, int font, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    KitCall& c = record("DrawFormatString", {x, y, colour, font}, buffer);
    c.format = format;
    return recFont(font) ? 0 : -1;
}

// A sound marked missing gets -1 and no slot, so the handles issued stay dense.
int kitLoadSound(const char* fileName, int bufferCount, int unused) {
    State& s = st();
    int handle = -1;
    if (!contains(s.missingSounds, fileName)) {
        s.soundNames.push_back(fileName);
        handle = static_cast<int>(s.soundNames.size());
    }
    record("LoadSound", {bufferCount, unused, handle}, fileName);
    return handle;
}
int kitPlaySound(int handle, int playType, int fromStart) {
    record("PlaySound", {handle, playType, fromStart});
    // Only -1 fails; any other value, even one never issued, reports success.
    return handle == -1 ? -1 : 0;
}

// When the reading is set to fail, `x` and `y` are left untouched.
int kitGetMousePosition(int* x, int* y) {
    State& s = st();
    record("GetMousePosition", {});
    if (s.mouseFails) return -1;
    *x = s.mouseX;
    *y = s.mouseY;
    return 0;
}
int kitGetMouseButtons() {
    record("GetMouseButtons", {});
    return st().buttons;
}
int kitGetMilliseconds() {
    record("GetMilliseconds", {st().clock});
    return st().clock;
}
// The queued value is returned as it is, whatever `n` is; with the queue empty the result is 0 and
// an underflow is counted.
int kitRandom(int n) {
    State& s = st();
    s.randomRequests.push_back(n);
    int value = 0;
    if (s.randomNext < s.randomQueue.size()) value = s.randomQueue[s.randomNext++];
    else ++s.randomUnderflows;
    record("Random", {n, value});
    return value;
}

int kitOpenFile(const char* fileName, int mode) {
    State& s = st();
    int handle = 0;
    auto it = s.files.find(fileName);
    // A queued OpenFile failure is used up only when the file exists, because the check for the
    // name comes first.
    if (it != s.files.end() && !takeFailure("OpenFile")) {
        handle = s.nextReadHandle++;
        s.reads[handle] = OpenRead{it->second, 0};
    }
    record("OpenFile", {mode, handle}, fileName);
    return handle;
}
int kitReadFile(void* buffer, int size, int handle) {
    State& s = st();
    int count = -1;
    auto it = s.reads.find(handle);
    // An injected failure is used up only on an open handle, and before the size is checked. A
    // read at the end of the data returns 0.
    if (it != s.reads.end() && !takeFailure("ReadFile") && size >= 0) {
        OpenRead& r = it->second;
        size_t n = std::min(static_cast<size_t>(size), r.data.size() - r.pos);
        std::memcpy(buffer, r.data.data() + r.pos, n);
        r.pos += n;
        count = static_cast<int>(n);
    }
    record("ReadFile", {size, handle, count});
    return count;
}
int kitCloseFile(int handle) {
    // Closing a handle that is not open, or closing it twice, returns -1.
    int result = st().reads.erase(handle) ? 0 : -1;
    record("CloseFile", {handle, result});
    return result;
}

// ---- system services ----

HMODULE LoadLibraryA(const char* name) {
    // The address of this static serves as the module handle. Only "kernel32.dll" loads.
    static int kernel32;
    bool ok = !st().loadLibraryFails && std::strcmp(name, "kernel32.dll") == 0;
    record("LoadLibraryA", {ok}, name);
    return ok ? &kernel32 : nullptr;
}
FARPROC GetProcAddress(HMODULE module, const char* name) {
    FARPROC proc = nullptr;
    // Only two names resolve. "GetModuleFileNameW" resolves to this file's own definition, so
    // calls through the pointer are recorded too.
    if (module && !contains(st().missingProcs, name)) {
        if (std::strcmp(name, "GetModuleFileNameW") == 0)
            proc = reinterpret_cast<FARPROC>(&GetModuleFileNameW);
        else if (std::strcmp(name, "SetCurrentDirectoryW") == 0)
            proc = reinterpret_cast<FARPROC>(&procSetCurrentDirectoryW);
    }
    record("GetProcAddress", {proc != nullptr}, name);
    return proc;
}
BOOL FreeLibrary(HMODULE module) {
    record("FreeLibrary", {module != nullptr});
    return module != nullptr;
}
DWORD GetModuleFileNameA(HMODULE, char* buffer, DWORD size) {
    const std::string& p = st().modulePath;
    DWORD n = 0;
    if (size > 0) {
        // At most size - 1 characters and a NUL are written, and the count excludes the NUL. For
        // example, "/game/kotarun" (13 characters) with size 8 gives 7. Size 0 writes nothing and
        // returns 0.
        n = static_cast<DWORD>(std::min<size_t>(p.size(), size - 1));
        std::memcpy(buffer, p.data(), n);
        buffer[n] = '\0';
    }
    record("GetModuleFileNameA", {size, n});
    return n;
}
DWORD GetModuleFileNameW(HMODULE, WCHAR* buffer, DWORD size) {
    const std::u16string& p = st().modulePathW;
    DWORD n = 0;
    if (size > 0) {
        n = static_cast<DWORD>(std::min<size_t>(p.size(), size - 1));
        std::memcpy(buffer, p.data(), n * sizeof(WCHAR));
        buffer[n] = 0;
    }
    record("GetModuleFileNameW", {size, n});
    return n;
}
BOOL SetCurrentDirectoryA(const char* path) {
    // Always succeeds; the path is only noted.
    st().currentDirectories.push_back(path);
    record("SetCurrentDirectoryA", {}, path);
    return 1;
}
BOOL SetCurrentDirectoryW(const WCHAR* path) {
    std::u16string w(path);
    st().currentDirectories.push_back(narrow(w));
    record("SetCurrentDirectoryW", {}, narrow(w).c_str());
    return 1;
}

HANDLE CreateFileA(const char* name, DWORD access, DWORD shareMode, void*, DWORD creation,
                   DWORD flags, HANDLE) {
    State& s = st();
    HANDLE h = INVALID_HANDLE_VALUE;
    bool exists = s.files.count(name) != 0;
    // Every creation mode except CREATE_NEW empties an existing file at once; CREATE_NEW fails
    // when the file exists.
    if (!takeFailure("CreateFileA") && !(creation == CREATE_NEW && exists)) {
        s.files[name].clear();
        h = new OpenWrite{name};
        s.writes[h] = OpenWrite{name};
    }
    record("CreateFileA", {access, shareMode, creation, flags, h != INVALID_HANDLE_VALUE}, name);
    return h;
}
BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void*) {
    State& s = st();
    auto it = s.writes.find(file);
    BOOL ok = it != s.writes.end() && !takeFailure("WriteFile");
    if (ok) s.files[it->second.name].append(static_cast<const char*>(data), size);
    // `written` is set even on failure, to 0.
    if (written) *written = ok ? size : 0;
    record("WriteFile", {size, ok});
    return ok;
}
BOOL FlushFileBuffers(HANDLE file) {
    BOOL ok = st().writes.count(file) != 0 && !takeFailure("FlushFileBuffers");
    record("FlushFileBuffers", {ok});
    return ok;
}
BOOL CloseHandle(HANDLE file) {
    State& s = st();
    auto it = s.writes.find(file);
    // An injected failure still closes the handle: the copy is freed and the entry dropped, but
    // the call reports false.
    BOOL ok = it != s.writes.end() && !takeFailure("CloseHandle");
    if (it != s.writes.end()) {
        delete static_cast<OpenWrite*>(file);
        s.writes.erase(it);
    }
    record("CloseHandle", {ok});
    return ok;
}
BOOL MoveFileExA(const char* from, const char* to, DWORD flags) {
    State& s = st();
    auto it = s.files.find(from);
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists. The contents are
    // copied before the source entry is erased.
    BOOL ok = it != s.files.end() && !takeFailure("MoveFileExA") &&
              ((flags & MOVEFILE_REPLACE_EXISTING) || !s.files.count(to));
    if (ok) {
        std::string data = it->second;
        s.files.erase(it);
        s.files[to] = data;
    }
    record("MoveFileExA", {flags, ok}, (std::string(from) + " -> " + to).c_str());
    return ok;
}
BOOL DeleteFileA(const char* name) {
    BOOL ok = st().files.erase(name) != 0;
    record("DeleteFileA", {ok}, name);
    return ok;
}
// A null pointer counts as length 0.
int lstrlenA(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }
