// What every screen draws the same way: its fonts, its text widths, its buttons.
#pragma once

#include "kit/kit.h"

// A font of the default face at `size` pixels, with the game's settings (default
// thickness, anti-aliased with 4 x 4 supersampling, default set and edge, upright).
int createGameFont(int size);

// Width in pixels of the whole zero-terminated text in `font`.
int textWidth(const char* text, int font);

// A button's box: filled dark grey while hovered, then its white one-pixel outline.
// The caller draws the label over it.
void drawButtonBox(int left, int top, int right, int bottom, bool hovered, KitColour white,
                   KitColour darkGrey);
