// What `info` tells of a picture file, as text, as one line (--short) and
// as JSON: its headers, its layout and its geometry.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/json.h"

namespace jobs {

struct PictureDescription {
    // What no writer of pictures stores, each naming the field.
    std::vector<std::string> warnings;
    std::string text;
    std::string shortLine;
    Json json;  // one object, `file` naming it
};

// The file's bytes as far as its MZ header describes, and its whole length
// where it is known; CommandError naming `name` for a file that is no picture.
PictureDescription describePicture(const std::string& name, const std::vector<uint8_t>& bytes,
                                   std::optional<uint64_t> fileLength);

}  // namespace jobs
