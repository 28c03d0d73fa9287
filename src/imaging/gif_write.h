// GIF animations through giflib: frames of up to 256 colours, each with its
// own colour table, drawn over the ones before and shown for their delay.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace imaging {

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;  // on the animation's screen
    std::vector<uint32_t> palette;  // 0xRRGGBB, 1 to 256 colours
    std::vector<uint8_t> indices;   // width x height, row-major
    int centiseconds = 0;           // how long it stays, 0 to 65535
};

// Played once, or over and over (the NETSCAPE2.0 extension with a loop
// count of 0, which browsers, ffmpeg and ImageMagick read as looping).
enum class GifPlay { once, looping };

// Writes the animation to `out`; FileError naming `path` when giflib or the
// stream fails.
void writeGif(std::FILE* out, const std::filesystem::path& path, int width, int height,
              const std::vector<GifFrame>& frames, GifPlay play = GifPlay::once);

}  // namespace imaging
