// The platform kit: everything the game needs from the machine, as plain functions.
//
// Two implementations stand behind this header: the real one (SDL2, SDL2_mixer,
// FreeType, fontconfig; kit_*.cpp) and the recording one that the game tests link
// instead (kit_recording.cpp). Game code includes this header and nothing else of
// the platform.
//
// Texts always arrive as zero-terminated Shift-JIS (code page 932) bytes.
// Every call is made from the game's one thread.
#pragma once

#include <cstdint>

// ---- window and frame --------------------------------------------------------

inline constexpr int kitBackBuffer = -2;          // draw target: the back buffer
inline constexpr int kitScreenWidth = 640;        // the drawing area, fixed
inline constexpr int kitScreenHeight = 480;

// Before kitInit: the caption (Shift-JIS); also names the single-instance lock. Returns 0.
int kitSetWindowTitle(const char* title);
// Before kitInit: the window icon from the program's embedded icon group `resourceId`. Returns 0.
int kitSetWindowIcon(int resourceId);
// Before kitInit: 1 asks for a window (the only mode there is). Returns 0 for 1, -1 otherwise.
int kitChooseWindowMode(int windowed);
// Opens window, renderer and frame buffer, seeds the random draw from the clock. The way
// frames reach the window is chosen from what the machine offers, or named by the
// environment variable KOTARUN_PRESENT_PATH (opengl, xputimage, surface). The audio
// device starts opening in the background once the first frame is presented (sounds are
// silent until it is open; never waited for). Returns 0, or -1 (after one line on stderr)
// when no display opens or another copy runs.
int kitInit();
// Releases window, audio, fonts and sounds. The window goes first and at once; an audio
// device still opening is waited for a fifth of a second at most (once it converts the
// sounds loaded, to the end of the one at hand). An opening still out
// then (a driver probe that hangs: a sound server that never answers) is left behind
// with SDL up, and the process ends, however it ends (main returning, exit), with _exit
// and the same exit status, ahead of the destructors of statics and the libraries'
// finalisers, which the opening may still use. (A process that ends while the device
// is still opening, without kitShutdown, ends so too.) Returns 0.
int kitShutdown();
// Later drawing goes into `target` (kitBackBuffer). Returns 0.
int kitSelectDrawTarget(int target);
// 1: the loop, clock and sounds go on while the window is inactive (they always do here). Returns 0.
int kitSetRunWhileInactive(int on);
// Drains the event queue. 0 while running, -1 once the window has been closed.
int kitProcessMessages();
// Fills the whole frame buffer with black. Returns 0.
int kitClearDrawTarget();
// Shows the frame buffer in the window, paced to about 60 Hz when vsync is not in effect.
// The frame is shown 1:1, centred in a window that a window manager made larger (the rest
// black) and at the top-left of a smaller one. A window that cannot be seen (minimised,
// hidden) is sent nothing, the loop still paced to 60 Hz; it is painted whole once it
// shows again. Returns 0.
int kitPresent();

// ---- drawing (exact to the pixel, clipped to the frame) ------------------------

using KitColour = std::uint32_t;                  // 0x00RRGGBB

// Packs (r, g, b), each 0..255, into a colour for the drawing calls.
KitColour kitPackColour(int r, int g, int b);
// Every later drawing's channel c becomes c * v / 255 until set again. Starts at 255. Returns 0.
int kitSetDrawBrightness(int r, int g, int b);
// filled: x from left to right-1, y from top to bottom-1; outline: the one-pixel border of that area.
int kitDrawBox(int left, int top, int right, int bottom, KitColour colour, int filled);
// A one-pixel line from (x1, y1) to (x2, y2), both ends drawn. thickness is 1.
int kitDrawLine(int x1, int y1, int x2, int y2, KitColour colour, int thickness);
// A one-pixel circle outline (filled 0) of `radius` around (cx, cy). thickness is 1.
int kitDrawCircle(int cx, int cy, int radius, KitColour colour, int filled, int thickness);

// ---- fonts and text ------------------------------------------------------------

inline constexpr int kitFontAntialias4x4 = 18;    // font type: 4 x 4 supersampled coverage

// A font of the default face (faceName null) at `size` pixels. The game always passes
// thickness -1, fontType kitFontAntialias4x4, charSet -1, edgeSize -1, italic 0, handle -1.
// Returns a handle kept for the whole run, or -1.
int kitCreateFont(const char* faceName, int size, int thickness, int fontType, int charSet,
                  int edgeSize, int italic, int handle);
// Width in pixels of the first `byteLength` bytes of `text` as kitDrawString draws them
// (the sum of the advances); -1 for a bad font. vertical is 0.
int kitMeasureString(const char* text, int byteLength, int font, int vertical);
// Draws `text` with its top-left at (x, y) at the current brightness. edgeColour and
// vertical are 0. Returns 0, or -1 for a bad font.
int kitDrawString(int x, int y, const char* text, KitColour colour, int font,
                  KitColour edgeColour, int vertical);
// printf-style into a fixed buffer, then drawn as kitDrawString would.
int kitDrawFormatString(int x, int y, KitColour colour, int font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// ---- sound -----------------------------------------------------------------------

inline constexpr int kitPlayBackground = 1;       // play: return at once
inline constexpr int kitPlayFromStart = 1;

// Loads a WAV file (relative name) that up to `bufferCount` plays may overlap;
// `unused` is -1. A handle, or -1 when the file is missing, larger than 8 MiB (refused
// unread), or not a regular file that reads as a WAV, at once whatever the audio device
// is doing (not opened yet, opening): the sound plays once the device is open, and is
// silent only where none opens.
int kitLoadSound(const char* fileName, int bufferCount, int unused);
// Plays a loaded sound in the background from its start. When all its buffers are
// busy the oldest play restarts. Handle -1 plays nothing. Returns 0, or -1. Never
// blocks: without an open audio device (none there, or still opening) it plays silently.
int kitPlaySound(int handle, int playType, int fromStart);

// ---- mouse, clock, random ----------------------------------------------------

// A frame reads the mouse once: its first kitGetMousePosition or kitGetMouseButtons after
// kitProcessMessages takes the reading, and later calls in the frame serve the same one.
// The pointer is asked for at most once between two kitProcessMessages, and not at all
// when no event says it may have moved.

// The position read while the pointer is over nothing of ours: far outside the drawing
// area. So it reads on another screen of the display; and outside the window, with no
// button of ours held, where the window system keeps no place for a pointer that has left
// a program's window (Wayland, and XWayland's X server).
inline constexpr int kitMouseNowhere = -32768;
// The cursor in drawing-area pixels, not clamped (negative or past 639/479 outside the
// window where the window system knows it there; kitMouseNowhere for both over nothing of
// ours). A reading that reports a change of the buttons (below) gives the place where that
// change happened (the left button's, if others changed too), so that a click acts where it
// was made; any other reading the pointer's place now. 0 on success.
int kitGetMousePosition(int* x, int* y);
// The buttons held as bits; bit 0 (1) is the left button. A button is held from a press
// on the window (not on another window over it, nor anywhere else) to its release,
// wherever that is. Each change since the last reading is read, one a reading: a button
// pressed and released between two frames reads held once, then up (a tap is a click);
// one released and pressed again reads up once, then held.
int kitGetMouseButtons();
// Milliseconds of a monotonic clock reduced to 31 bits: never negative, 0 after 2147483647.
int kitGetMilliseconds();
// A uniformly drawn integer from 0 to n inclusive.
int kitRandom(int n);

// ---- files -----------------------------------------------------------------------

// Opens a file for reading (name relative to the current directory; mode 0).
// A handle, or 0 when it cannot be opened.
int kitOpenFile(const char* fileName, int mode);
// Reads up to `size` bytes into `buffer`: the number delivered, or -1 for a bad handle.
int kitReadFile(void* buffer, int size, int handle);
// Closes a handle from kitOpenFile. Returns 0, or -1 for a bad handle.
int kitCloseFile(int handle);

// ---- system services, under the Windows names their callers use ---------------
//
// Small stand-ins with the behaviour the start-up and the ranking save expect.
// Wide strings are UTF-16. On Linux the path separator is '/'.

using BOOL = int;
using DWORD = std::uint32_t;
using HANDLE = void*;
using HMODULE = void*;
using WCHAR = char16_t;
using FARPROC = void (*)();

#ifdef _WIN32
inline constexpr char kitPathSeparator = '\\';
#else
inline constexpr char kitPathSeparator = '/';
#endif

inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD CREATE_NEW = 1;            // fails when the file exists; never follows a link
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(-1);

// "kernel32.dll" gives a non-null module; any other name null.
HMODULE LoadLibraryA(const char* name);
// "GetModuleFileNameW" and "SetCurrentDirectoryW" give their stand-ins; other names null.
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);
// The program's own path (module null), cut to size - 1 units and zero-terminated;
// the number of units stored without the zero, or 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD size);
// Makes `path` the current directory: non-zero on success, 0 on failure.
BOOL SetCurrentDirectoryA(const char* path);
BOOL SetCurrentDirectoryW(const WCHAR* path);
// Opens a file for writing (GENERIC_WRITE, share 0, creation CREATE_ALWAYS or CREATE_NEW).
// INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileA(const char* name, DWORD access, DWORD shareMode, void* security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
// Writes `size` bytes; non-zero when all of them were written (count in *written).
BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void* overlapped);
// Forces written data to the disk: non-zero on success.
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE file);
// Renames `from` to `to`, replacing `to` (MOVEFILE_REPLACE_EXISTING): non-zero when the
// file now has the name `to`, 0 when nothing was renamed. MOVEFILE_WRITE_THROUGH
// also syncs the folder of `to`; a failed sync does not undo the rename and is not reported.
BOOL MoveFileExA(const char* from, const char* to, DWORD flags);
BOOL DeleteFileA(const char* name);
// Byte length of a zero-terminated string (0 for null).
int lstrlenA(const char* text);
