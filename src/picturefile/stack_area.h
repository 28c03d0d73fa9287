// The stack area of a picture file: the bytes between the viewer's image and
// the pixel data. The MZ header's initial SS points at its start and SP at its
// end; the viewer takes the pixel data to start right behind it.
#pragma once
#include <cstdint>

namespace picturefile {

inline constexpr uint32_t StackAreaBytes = 512;

}  // namespace picturefile
