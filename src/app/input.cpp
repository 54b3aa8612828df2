#include <climits>

#include "app/game.h"
#include "app/input_test_support.h"
#include "kit/kit.h"

static int mouseX = 0;
static int mouseY = 0;
static int leftButtonCounter = 0;

int updateInput() {
    if (kitGetMousePosition(&mouseX, &mouseY) != 0) return 0;
    bool pressed = (kitGetMouseButtons() & 1) != 0;
    if (pressed) {
        if (leftButtonCounter < 0) leftButtonCounter = 1;
        else if (leftButtonCounter != INT_MAX) ++leftButtonCounter;
    } else {
        if (leftButtonCounter > 0) leftButtonCounter = -1;
        else if (leftButtonCounter != 0 && leftButtonCounter != INT_MIN) --leftButtonCounter;
    }
    return 1;
}

int getMouseX() { return mouseX; }
int getMouseY() { return mouseY; }
int getLeftButtonCounter() { return leftButtonCounter; }

void setLeftButtonCounterForTest(int value) { leftButtonCounter = value; }
