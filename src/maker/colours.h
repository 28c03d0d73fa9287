// Choosing a palette for an image and mapping the image onto a palette.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/image_input.h"
#include "picturefile/indexed_image.h"

namespace maker {

enum class Dither { none, floydSteinberg, ordered };

using Colour = picturefile::Rgb;

// "#RRGGBB", as messages name a colour.
std::string hexOf(const Colour&);

// At most `count` colours (2 to 256) that represent the image well; with
// `first`, that colour is one of them, at entry 0.
std::vector<Colour> choosePalette(const imaging::RgbImage&, int count, std::optional<Colour> first);

// A palette chosen for the image, and one index into it per pixel.
struct Quantised {
    std::vector<Colour> palette;
    std::vector<uint8_t> indices;
};

// At most `count` colours chosen and the image remapped onto them in one
// go, so that the remap can still move the colours; `first` as for
// choosePalette, held where it is.
Quantised quantise(const imaging::RgbImage&, int count, Dither, std::optional<Colour> first);

// `palette` with the entry whose loss costs the image least, each pixel
// shown in its nearest colour, replaced by `first`, which goes to entry 0.
std::vector<Colour> swapIn(const imaging::RgbImage&, std::vector<Colour> palette, Colour first);

// `palette` moved, from entry `from` on, to a nearer local optimum of the
// undithered error (k-means on the image's distinct colours): Lloyd's
// iterations, and a colour that earns little moved to split the cluster of
// most error while that helps. Its cost grows with the colours times the
// distinct colours: for palettes of a few colours.
std::vector<Colour> refinePalette(const imaging::RgbImage&, const std::vector<Colour>& palette, std::size_t from);

// One index into `palette` (1 to 256 colours) per pixel, top line first.
std::vector<uint8_t> remap(const imaging::RgbImage&, const std::vector<Colour>& palette, Dither);

// Moves each colour, from entry `from` on, to the mean of the pixels shown
// in it: for these indexes, the palette nearest the image (least squared error).
void fitPalette(const imaging::RgbImage&, const std::vector<uint8_t>& indices, std::vector<Colour>& palette,
                std::size_t from);

// The index of the colour of `palette` nearest to `c`.
std::size_t nearest(const std::vector<Colour>& palette, int red, int green, int blue);

// Peak signal to noise in dB of `indices` shown in `palette` against the
// image; infinite when they agree exactly.
double peakSignalToNoise(const imaging::RgbImage&, const std::vector<uint8_t>& indices,
                         const std::vector<Colour>& palette);

}  // namespace maker
