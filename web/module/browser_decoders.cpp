// The page's PNG decoder in place of libvips's: libpng gives the pixels,
// composited over the background as libvips composites them, so that a PNG
// at the screen's size makes the same picture here as in `selfshow make`.
// JPEG and every format selfshow has no reader of are decoded by the
// browser, which also resizes (web/site/selfshow.js): neither comes here.
#include <png.h>

#include <cstdio>
#include <vector>

#include "browser_decoders.h"
#include "imaging/decoders.h"
#include "imaging/png_failure.h"

namespace imaging {
namespace {

// 8-bit RGBA rows, whatever the PNG's type and depth (16 bits cut to their
// high byte, as libvips casts them).
bool decodeRgba(std::FILE* in, int& width, int& height, std::vector<uint8_t>& rgba, std::vector<png_bytep>& rows,
                PngFailure& failure) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, notePngError, notePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, in, readPngData);
    png_read_info(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    rows.resize(height);
    for (int y = 0; y < height; ++y) rows[y] = rgba.data() + static_cast<std::size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

ImageInfo probeJpeg(const ImageFile& file) {
    refuse(file.name, "JPEG is decoded by the browser, not here");
}

RgbImage readPngOrJpeg(const ImageFile& file, Format format, const ImageInfo& info, int width, int height,
                       PngColour background) {
    if (format != Format::png) probeJpeg(file);
    if (width != info.width || height != info.height) resized(file.name, {}, width, height);
    std::FILE* in = fmemopen(const_cast<uint8_t*>(file.bytes.data()), file.bytes.size(), "rb");
    if (!in) refuse(file.name, "cannot be read");
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    std::vector<png_bytep> rows;
    PngFailure failure;
    bool decoded = decodeRgba(in, w, h, rgba, rows, failure);
    std::fclose(in);
    if (!decoded) refuse(file.name, std::string("bad PNG: ") + failure.message);
    return overBackground(rgba, w, h, background);
}

// libvips's flatten in integers: (colour x alpha + background x (255 - alpha)) / 255.
RgbImage overBackground(std::span<const uint8_t> rgba, int width, int height, PngColour background) {
    const uint8_t under[3] = {background.red, background.green, background.blue};
    RgbImage rgb{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        unsigned alpha = rgba[4 * i + 3];
        for (int c = 0; c < 3; ++c)
            rgb.rgb[3 * i + c] = static_cast<uint8_t>((rgba[4 * i + c] * alpha + under[c] * (255 - alpha)) / 255);
    }
    return rgb;
}

RgbImage resized(const std::filesystem::path& path, const RgbImage&, int, int) {
    refuse(path, "is resized by the browser, not here");
}

}  // namespace imaging
