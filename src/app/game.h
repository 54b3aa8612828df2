// What the game's screens share: the screen switch, the screen size, the button
// sound, the mouse state, and each screen's entry points.
#pragma once

// ---- screen switch (screen.cpp) --------------------------------------------------

using ScreenId = int;
inline constexpr ScreenId screenQuit = 0;
inline constexpr ScreenId screenTitle = 1;
inline constexpr ScreenId screenHelp = 2;
inline constexpr ScreenId screenPlay = 3;
inline constexpr ScreenId screenRanking = 4;

extern int currentScreen;      // written only by setScreen and requestQuit
extern int buttonSound;        // "sounds/pressbutton.wav", or -1

void setScreen(int id);
void requestQuit();
int screenWidth();             // 640
int screenHeight();            // 480
void playButtonSound();

// ---- mouse state (input.cpp) -------------------------------------------------------

// Once per pass of the main loop: reads the cursor and advances the left-button counter
// (1 on the press frame, growing while held, -1 on the release frame, falling while up).
// 0 when the position cannot be read.
int updateInput();
// One frame's step of that counter, saturating at INT_MAX while held and at INT_MIN
// while up; 0 (never pressed) stays 0 until the first press.
int nextLeftButtonCounter(int counter, bool pressed);
int getMouseX();
int getMouseY();
int getLeftButtonCounter();

// ---- start-up and main loop (main_loop.cpp) --------------------------------------

int runGame(void* instance, void* previousInstance, char* commandLine, int showCommand);
void setWorkingDirToExeDir();

// ---- screens ---------------------------------------------------------------------

void titleInit();
void titleEnter();
void titleFrame();

void helpInit();
void helpEnter();
void helpFrame();

void playInit();
void startGame();
void playFrame();

void rankingViewInit();
void rankingViewEnter();
void rankingViewFrame();
