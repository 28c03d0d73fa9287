// Choosing a palette for an image and mapping the image onto a palette.
#pragma once
#include <cstdint>
#include <vector>

#include "imaging/image_input.h"
#include "picturefile/indexed_image.h"

namespace maker {

enum class Dither { none, floydSteinberg, ordered };

using Colour = picturefile::Rgb;

// At most `count` colours (2 to 256) that represent the image well.
std::vector<Colour> choosePalette(const imaging::RgbImage&, int count);

// One index into `palette` (1 to 256 colours) per pixel, top line first.
std::vector<uint8_t> remap(const imaging::RgbImage&, const std::vector<Colour>& palette, Dither);

// The index of the colour of `palette` nearest to `c`.
std::size_t nearest(const std::vector<Colour>& palette, int red, int green, int blue);

// Peak signal to noise in dB of `indices` shown in `palette` against the
// image; infinite when they agree exactly.
double peakSignalToNoise(const imaging::RgbImage&, const std::vector<uint8_t>& indices,
                         const std::vector<Colour>& palette);

}  // namespace maker
