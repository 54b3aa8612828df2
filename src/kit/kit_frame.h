// Inside the real kit: the frame buffer that all drawing goes into and that
// kitPresent shows. Also read by the kit's own tests and benchmarks.
#pragma once

#include <cstdint>

#include "kit/kit.h"

// kitScreenWidth x kitScreenHeight pixels, row-major, 0x00RRGGBB, static for the whole run.
std::uint32_t* kitFramePixels();
