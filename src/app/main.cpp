/*
 * Starts the game, passing runGame no Windows entry-point arguments, and returns its result.
 */
#include "app/game.h"

int main(int, char**) { return runGame(nullptr, nullptr, nullptr, 0); }
