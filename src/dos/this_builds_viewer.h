// The viewer image this build puts into every picture file, and whether a
// file carries it (picturefile/viewer_match.h says what is compared).
#pragma once
#include <cstdint>
#include <span>

namespace dos {

std::span<const uint8_t> thisBuildsViewerImage();
bool carriesThisBuildsViewer(std::span<const uint8_t> file);
// Where, in the load image, this build's viewer keeps the display type it
// settled on (a 16-bit word).
uint32_t thisBuildsDisplayTypeOffset();

}  // namespace dos
