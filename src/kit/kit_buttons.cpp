// The mouse buttons from one reading to the next: which went down on our window, which
// came up, and what each reading reports of them.
#include "kit/kit_internal.h"

namespace {

int buttonIndex(int bit) {
    switch (bit) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        default: return -1;
    }
}

}  // namespace

void kitButtonWent(KitButtons& buttons, int bit, bool down) {
    int index = buttonIndex(bit);
    if (index < 0 || ((buttons.held & bit) != 0) == down) return;  // no change: nothing to report
    buttons.held ^= bit;
    int& unreported = buttons.unreported[index];
    ++unreported;
    // A further press and release within one reading fall between two frames: dropping
    // them keeps each reading at most one change behind the hand.
    if (unreported > 2) unreported -= 2;
}

void kitButtonsSeenDown(KitButtons& buttons, int downNow) {
    for (int bit : {1, 2, 4})
        if ((buttons.held & bit) && !(downNow & bit)) kitButtonWent(buttons, bit, false);
}

int kitReadButtons(KitButtons& buttons) {
    int reported = 0;
    for (int bit : {1, 2, 4}) {
        int& unreported = buttons.unreported[buttonIndex(bit)];
        bool down = (buttons.held & bit) != 0;
        if (unreported > 0) {
            down = !(buttons.reported & bit);  // the first change not reported yet
            --unreported;
        }
        if (down) reported |= bit;
    }
    buttons.reported = reported;
    return reported;
}
