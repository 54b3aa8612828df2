// TEMPORARY: the frame buffer until the drawing layer (src/kit/kit_draw.cpp) is merged.
// src/kit/CMakeLists.txt links it only while kit_draw.cpp is missing; delete it then.
#include "kit/kit_frame.h"

std::uint32_t* kitFramePixels() {
    static std::uint32_t pixels[kitScreenWidth * kitScreenHeight];
    return pixels;
}
