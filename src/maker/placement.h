// Where the image lies on the target's screen. The viewer draws every
// picture from the screen's top-left corner, so an image is placed by
// padding it, with the background, up to the screen's size; an image
// larger than the screen on a side is cut there only when asked (WxH^).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/image_input.h"

namespace maker {

// ImageMagick's names for the nine places.
enum class Gravity { northwest, north, northeast, west, center, east, southwest, south, southeast };

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

// Where an area of width x height lies within one of outerWidth x
// outerHeight (either may be the larger): centred halves round down, as in
// ImageMagick.
Box placed(int width, int height, int outerWidth, int outerHeight, Gravity);

// The box's pixels, of `bytes` bytes each, out of an image `width` wide.
std::vector<uint8_t> cut(std::span<const uint8_t> pixels, int width, int bytes, const Box&);

// An image of outerWidth x outerHeight filled with `fill` (one pixel's
// bytes), with `pixels` (box.width x box.height) at the box.
std::vector<uint8_t> padded(std::span<const uint8_t> pixels, int outerWidth, int outerHeight, const Box&,
                            std::span<const uint8_t> fill);

imaging::RgbImage cut(const imaging::RgbImage&, const Box&);

}  // namespace maker
