// The readers behind readImage for the formats decoded here rather than by
// libvips (PCX, BMP, GIF), and what they share. Each takes the file's bytes
// and its name for its messages; errors are FileError naming it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "imaging/image_input.h"

namespace imaging {

// More pixels than this are refused from the header, before decoding.
constexpr long long MaxPixels = 100'000'000;
void refuseTooLarge(const std::filesystem::path&, long long width, long long height);

[[noreturn]] void refuse(const std::filesystem::path&, const std::string& problem);

// The pixels of a palette image, with the image itself kept as `indexed`.
SourceImage fromPalette(PaletteImage image);

ImageInfo probePcx(const std::filesystem::path&, std::span<const uint8_t> bytes);
SourceImage readPcx(const std::filesystem::path&, std::span<const uint8_t> bytes);

ImageInfo probeBmp(const std::filesystem::path&, std::span<const uint8_t> bytes);
SourceImage readBmp(const std::filesystem::path&, std::span<const uint8_t> bytes);

ImageInfo probeGif(const std::filesystem::path&, std::span<const uint8_t> bytes);
// The first frame on the animation's screen; a transparent colour becomes
// `background` in the palette.
SourceImage readGif(const std::filesystem::path&, std::span<const uint8_t> bytes, PngColour background);

}  // namespace imaging
