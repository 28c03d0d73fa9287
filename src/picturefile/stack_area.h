// The stack area between the viewer's image and the pixel data, as
// base/picture_layout.h gives it.
#pragma once
#include "base/picture_layout.h"

namespace picturefile {

using base::StackAreaBytes;

}  // namespace picturefile
