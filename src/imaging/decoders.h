// The readers behind readImage, and what they share. Each takes the file's
// bytes and its name for its messages; errors are FileError naming it.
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

enum class Format { png, jpeg, gif, bmp, pcx };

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

// PNG and JPEG, and resizing: libvips's (vips_decoders.cpp) for the command,
// the browser build's own in the web page.
ImageInfo probeJpeg(const ImageFile&);
// The pixels at width x height, alpha composited over `background`.
RgbImage readPngOrJpeg(const ImageFile&, Format, const ImageInfo&, int width, int height, PngColour background);
RgbImage resized(const std::filesystem::path&, const RgbImage&, int width, int height);

}  // namespace imaging
