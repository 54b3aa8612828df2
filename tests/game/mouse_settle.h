// Puts the mouse state where a screen cannot tell it from a fresh program's: the left
// button up, and neither a press (1) nor a release (-1) on the next frame. The counter
// itself never returns to 0 once pressed, but the screens read only those two values,
// and two frames with the button up leave it at 0 or below -1. Runs on the recording
// kit: its mouse is left at (0, 0) with no button, and the calls made are cleared.
#pragma once

#include "app/game.h"
#include "kit/kit_recording.h"

inline void settleMouseButton() {
    recSetMouse(0, 0);
    recSetButtons(0);
    updateInput();
    updateInput();
    recClearCalls();
}
