// Drives the game's screens pass by pass as the main loop does, against the recording
// kit, and picks apart what a frame drew.
#pragma once

#include <string>
#include <vector>

#include "app/game.h"
#include "game/mouse_settle.h"
#include "kit/kit.h"
#include "kit/kit_recording.h"

// A fresh process as far as the title and help screens can tell: a new kit, the button
// sound loaded, their inits run again, the button up with no press or release pending. The play and
// ranking screens are made once per test program, as in a real run (the board among
// what they keep); the title's actions only enter them.
inline void freshStart() {
    static bool othersMade = false;
    recReset();
    settleMouseButton();
    buttonSound = kitLoadSound("sounds/pressbutton.wav", 3, -1);
    titleInit();
    helpInit();
    if (!othersMade) {
        playInit();
        rankingViewInit();
        othersMade = true;
    }
}

// One pass of the main loop at the given clock and mouse: input, the current screen's
// frame, present. Returns the calls of that frame.
inline std::vector<KitCall> runPass(int clock, int x, int y, bool down) {
    recSetClock(clock);
    recSetMouse(x, y);
    recSetButtons(down ? 1 : 0);
    updateInput();
    switch (currentScreen) {
        case screenHelp: helpFrame(); break;
        case screenPlay: playFrame(); break;
        case screenRanking: rankingViewFrame(); break;
        default: titleFrame(); break;
    }
    kitPresent();
    return recFrame(recPresentCount());
}

// The filled boxes (hover fills) of a frame.
inline std::vector<KitCall> filledBoxes(const std::vector<KitCall>& calls) {
    std::vector<KitCall> out;
    for (const auto& c : recCallsOf(calls, "DrawBox"))
        if (c.args[5] == 1) out.push_back(c);
    return out;
}

inline std::vector<KitCall> outlineBoxes(const std::vector<KitCall>& calls) {
    std::vector<KitCall> out;
    for (const auto& c : recCallsOf(calls, "DrawBox"))
        if (c.args[5] == 0) out.push_back(c);
    return out;
}

inline const KitCall* findString(const std::vector<KitCall>& calls, const std::string& text) {
    for (const auto& c : calls)
        if (c.op == "DrawString" && c.text == text) return &c;
    return nullptr;
}

inline int buttonSoundsPlayed() {
    int n = 0;
    for (const auto& name : recSoundsPlayed())
        if (name == "sounds/pressbutton.wav") ++n;
    return n;
}

// The (r, g, b) of every SetDrawBrightness call of a frame, in order, as r only (the
// game always passes three equal values; checked here).
inline std::vector<int> brightnessCalls(const std::vector<KitCall>& calls) {
    std::vector<int> out;
    for (const auto& c : recCallsOf(calls, "SetDrawBrightness")) {
        if (c.args[0] != c.args[1] || c.args[1] != c.args[2]) out.push_back(-1000);
        else out.push_back(static_cast<int>(c.args[0]));
    }
    return out;
}

// The brightness in force at every drawing call of a frame (boxes and strings).
inline std::vector<int> drawBrightnesses(const std::vector<KitCall>& calls) {
    std::vector<int> out;
    for (const auto& c : calls)
        if (c.op == "DrawBox" || c.op == "DrawString") out.push_back(c.brightR);
    return out;
}
