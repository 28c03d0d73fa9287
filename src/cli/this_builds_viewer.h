// The viewer image this build puts into every picture file, and whether a
// file carries it (picturefile/viewer_match.h says what is compared).
#pragma once
#include <cstdint>
#include <span>

namespace cli {

std::span<const uint8_t> thisBuildsViewerImage();
bool carriesThisBuildsViewer(std::span<const uint8_t> file);

}  // namespace cli
