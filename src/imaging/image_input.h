// Images from outside (PNG, JPEG, GIF, BMP, PCX) as `selfshow make` takes
// them: what the file's header says, and the pixels, resized on the way in.
// Errors are FileError naming the file and the problem.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "imaging/png.h"

namespace imaging {

// 8-bit red, green and blue, three bytes a pixel, top line first.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// What the header says, orientation applied (a JPEG whose EXIF turns it a
// quarter gives its width and height swapped). Read without decoding.
struct ImageInfo {
    int width = 0;
    int height = 0;
    bool indexed = false;  // a palette image of 256 colours or fewer
};

struct ReadRequest {
    // The size to resize to (any aspect); nothing keeps the image's own.
    std::optional<std::pair<int, int>> size;
    PngColour background{0, 0, 0};  // alpha is composited over this
};

// A palette image read at its own size keeps its indexes and palette
// exactly in `indexed`; `rgb` always holds the pixels.
struct SourceImage {
    RgbImage rgb;
    std::optional<PaletteImage> indexed;
};

// An image file read once and whole, so that a pipe can be probed and then
// decoded: its name for messages ("standard input" for "-") and its bytes.
struct ImageFile {
    std::filesystem::path name;
    std::vector<uint8_t> bytes;
};

// Refuses a file too large to take, and one that is no image selfshow reads
// from its first bytes, before reading on.
ImageFile readImageFile(const std::filesystem::path&);

// Refuses, from the header and before decoding, images too large to take.
ImageInfo probeImage(const ImageFile&);
SourceImage readImage(const ImageFile&, const ReadRequest&);

// The same, reading the file first.
ImageInfo probeImage(const std::filesystem::path&);
SourceImage readImage(const std::filesystem::path&, const ReadRequest&);

}  // namespace imaging
