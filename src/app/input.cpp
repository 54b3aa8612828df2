/*
 * Holds the cursor position and left-button counter that updateInput refreshes each pass for the
 * screens' getters; an unreadable position leaves the counter unadvanced.
 */
#include <climits>

#include "app/game.h"
#include "kit/kit.h"

static int mouseX = 0;
static int mouseY = 0;
static int leftButtonCounter = 0;

int nextLeftButtonCounter(int counter, bool pressed) {
    if (pressed) {
        if (counter < 0) return 1;
        return counter == INT_MAX ? counter : counter + 1;
    }
    // Release from any held count goes straight to -1: a counter of 5 becomes -1, then -2.
    if (counter > 0) return -1;
    return counter == 0 || counter == INT_MIN ? counter : counter - 1;
}

int updateInput() {
    if (kitGetMousePosition(&mouseX, &mouseY) != 0) return 0;
    bool pressed = (kitGetMouseButtons() & 1) != 0;
    leftButtonCounter = nextLeftButtonCounter(leftButtonCounter, pressed);
    return 1;
}

int getMouseX() { return mouseX; }
int getMouseY() { return mouseY; }
int getLeftButtonCounter() { return leftButtonCounter; }
