// Viewer images and header patches for the tests.
#pragma once
#include <cstdint>
#include <vector>

#include "base/little_endian.h"
#include "mz/mz_header.h"

namespace testing_pictures {

// A stand-in viewer image of `size` bytes (a multiple of 16): an entry jump
// and a byte pattern, so that a writer that moves or clobbers it shows.
inline std::vector<uint8_t> viewerImageOf(std::size_t size) {
    std::vector<uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    image[0] = 0xE9;
    return image;
}

// Writes a word at image offset `at` of a picture file.
inline void patchImageWord(std::vector<uint8_t>& file, std::size_t at, uint16_t value) {
    base::writeWord(file, mz::MzHeaderBytes + at, value);
}

}  // namespace testing_pictures
