/*
 * Stores the shared screen id, screenQuit until set, and the button sound id, -1 until loaded;
 * sizes and playback come from kit.
 */
#include "app/game.h"

#include "kit/kit.h"

int currentScreen = screenQuit;
int buttonSound = -1;

void setScreen(int id) { currentScreen = id; }

void requestQuit() { currentScreen = screenQuit; }

int screenWidth() { return kitScreenWidth; }

int screenHeight() { return kitScreenHeight; }

void playButtonSound() { kitPlaySound(buttonSound, kitPlayBackground, kitPlayFromStart); }
