/*
 * Wraps kit drawing with the game's fixed font settings and whole-string widths, and draws button
 * boxes fill first so the outline stays visible.
 */
#include "app/ui.h"

int createGameFont(int size) {
    return kitCreateFont(nullptr, size, -1, kitFontAntialias4x4, -1, -1, 0, -1);
}

int textWidth(const char* text, int font) { return kitMeasureString(text, lstrlenA(text), font, 0); }

void drawButtonBox(int left, int top, int right, int bottom, bool hovered, KitColour white,
                   KitColour darkGrey) {
    if (hovered) kitDrawBox(left, top, right, bottom, darkGrey, 1);
    kitDrawBox(left, top, right, bottom, white, 0);
}
