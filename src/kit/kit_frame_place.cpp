// Where the 640 x 480 frame lies in a window that a window manager may have made larger
// or smaller: 1:1 (exact pixels, never scaled), centred, and at the top-left when the
// window is smaller. The pointer is read through the same placement (kitFrameOrigin).
#include "kit/kit.h"
#include "kit/kit_internal.h"

namespace {

int centredStart(int outer, int inner) { return outer > inner ? (outer - inner) / 2 : 0; }

}  // namespace

KitFramePlace kitPlaceFrame(int windowWidth, int windowHeight) {
    return {centredStart(windowWidth, kitScreenWidth), centredStart(windowHeight, kitScreenHeight)};
}

int kitFrameMargins(int windowWidth, int windowHeight, KitBand bands[4]) {
    const KitFramePlace at = kitPlaceFrame(windowWidth, windowHeight);
    const int frameBottom = at.y + kitScreenHeight < windowHeight ? at.y + kitScreenHeight : windowHeight;
    const int frameRight = at.x + kitScreenWidth < windowWidth ? at.x + kitScreenWidth : windowWidth;
    const int frameRows = frameBottom - at.y;
    int count = 0;
    auto add = [&](int x, int y, int width, int height) {
        if (width > 0 && height > 0) bands[count++] = {x, y, width, height};
    };
    add(0, 0, windowWidth, at.y);
    add(0, frameBottom, windowWidth, windowHeight - frameBottom);
    add(0, at.y, at.x, frameRows);
    add(frameRight, at.y, windowWidth - frameRight, frameRows);
    return count;
}

int kitWindowStart(int screenStart, int screenLength, int length) {
    return screenStart + centredStart(screenLength, length);
}
