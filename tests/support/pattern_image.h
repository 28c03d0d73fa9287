// The generated pictures the tests write, code and compare: diagonal bands of
// every colour of the depth with runs of several lengths, so that a byte
// moved, dropped or clobbered shows, and the run-length coding has runs to find.
#pragma once
#include "picturefile/indexed_image.h"

namespace testsupport {

// Its palette gives every index a colour of its own.
picturefile::IndexedImage patternImage(int width, int height, int bitsPerPixel);

}  // namespace testsupport
