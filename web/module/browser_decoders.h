// What the page's decoders share with the pixels the browser resizes.
#pragma once
#include <cstdint>
#include <span>

#include "imaging/image_input.h"

namespace imaging {

// RGBA pixels composited over `background` as libvips composites them.
RgbImage overBackground(std::span<const uint8_t> rgba, int width, int height, PngColour background);

}  // namespace imaging
