/*
 * Builds an indexed image by arithmetic on the coordinates alone, so equal arguments give equal
 * pictures.
 */
#include "support/pattern_image.h"

#include <cstdint>

namespace testsupport {

picturefile::IndexedImage patternImage(int width, int height, int bitsPerPixel) {
    picturefile::IndexedImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    // The divisor cycles from 1 to 4 by row, which varies the runs: x = 8, y = 3 at 4 bits gives
    // 11 / 4 + 8 / 7 = 3.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.push_back(static_cast<uint8_t>(((x + y) / (1 + y % 4) + x / 7) % (1 << bitsPerPixel)));
    // 37 is odd: the reds alone already differ for all 256 indices.
    for (int i = 0; i < 256; ++i)
        image.palette[i] = {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 91 + 60),
                            static_cast<uint8_t>(255 - i * 13)};
    return image;
}

}  // namespace testsupport
