// How large a picture can be: what its header holds and what DOS on a
// 640 KB machine loads. Decided from the size and depth alone, so that a
// picture too large is refused before its colours are chosen.
#pragma once
#include <cstddef>
#include <string>
#include <utility>

namespace maker {

// DOS and its command interpreter keep about 40 KB of a 640 KB machine;
// the rest holds the load image (the viewer, its stack and the pixel data).
constexpr std::size_t LargestLoadImage = 600 * 1024;
// The header's width and height are compared as signed 16-bit numbers.
constexpr int LargestSide = 32767;

struct PictureSize {
    int width = 0;
    int height = 0;
    int bits = 8;
};

// Which codings the picture may be stored in.
struct Codings {
    bool raw = true;
    bool runLength = true;
};

std::size_t rawPixelBytes(const PictureSize&);

// The fewest bytes run-length coding can give a picture of this size: every
// row one colour, in runs of the longest count.
std::size_t fewestRunLengthBytes(const PictureSize&);

// The picture of an image: padded to at least `least` on each side (the
// screen it is placed on; 0 by 0 where nothing pads it).
PictureSize paddedPicture(const PictureSize& image, std::pair<int, int> least);

// The largest size of the image's shape whose uncoded load image, padded to
// `least`, fits with `overhead` bytes (the viewer and its stack) in front of
// the pixel data.
std::pair<int, int> sizeThatFits(const PictureSize& image, std::pair<int, int> least, std::size_t overhead);

// Why no picture of this image, padded to `least`, can be made in the
// codings allowed, or nothing when one may be.
std::string sizeProblem(const PictureSize& image, std::pair<int, int> least, Codings, std::size_t overhead);

}  // namespace maker
