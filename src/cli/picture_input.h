// A picture file read as DOS loads it: as far as its MZ header describes and
// no further, so that a long tail, a pipe or a device (/dev/zero) costs
// nothing. What lies past that is ignored, as DOS ignores it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct PictureInput {
    // The file up to the end its MZ header describes (all of a shorter file,
    // which the readers of pictures refuse as truncated).
    std::vector<uint8_t> bytes;
    // A regular file's whole length; a pipe's or device's is unknown.
    std::optional<uint64_t> fileLength;
};

// Throws imaging::FileError naming the file when it cannot be read.
PictureInput readPictureInput(const std::string& path);

}  // namespace cli
