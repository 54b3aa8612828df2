// The mouse buttons from one reading to the next: which went down on our window, which
// came up, where, and what each reading reports of them.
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

void kitButtonWent(KitButtons& buttons, int bit, bool down, KitPoint at) {
    int index = buttonIndex(bit);
    if (index < 0 || ((buttons.held & bit) != 0) == down) return;  // no change: nothing to report
    buttons.held ^= bit;
    int& unreported = buttons.unreported[index];
    // A further press and release within one reading fall between two frames: dropping
    // them keeps each reading at most one change behind the hand. The changes reported
    // keep the places of the first ones, so that of several taps the first one counts.
    if (unreported == 2) {
        unreported = 1;
        buttons.secondPlaceKept |= bit;
        return;
    }
    if (unreported == 0 || !(buttons.secondPlaceKept & bit)) buttons.changedAt[index][unreported] = at;
    ++unreported;
}

void kitNoteUnheardReleases(KitButtons& buttons, int downNow, KitPoint at) {
    for (int bit : {1, 2, 4})
        if ((buttons.held & bit) && !(downNow & bit)) kitButtonWent(buttons, bit, false, at);
}

int kitReadButtons(KitButtons& buttons, KitPoint& at) {
    int reported = 0;
    bool placed = false;
    for (int bit : {1, 2, 4}) {  // the left button's change first: its place wins
        int index = buttonIndex(bit);
        int& unreported = buttons.unreported[index];
        bool down = (buttons.held & bit) != 0;
        if (unreported > 0) {
            down = !(buttons.reported & bit);  // the first change not reported yet
            if (!placed) at = buttons.changedAt[index][0];
            placed = true;
            buttons.changedAt[index][0] = buttons.changedAt[index][1];
            buttons.secondPlaceKept &= ~bit;
            --unreported;
        }
        if (down) reported |= bit;
    }
    buttons.reported = reported;
    return reported;
}
