#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/files.h"
#include "imaging/png.h"
#include "imaging/png_failure.h"

namespace imaging {
namespace {

constexpr std::size_t SignatureBytes = 8;

// What was wrong, when it is not a libpng error.
enum class Refusal { none, notPalette };

// Fills `image` (indices one per byte) and `rows`; libpng's errors land in
// `failure`.
bool readPng(std::FILE* in, PaletteImage& image, std::vector<png_bytep>& rows,
             PngFailure& failure, Refusal& refusal) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, notePngError,
                                             ignorePngWarning);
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
    png_init_io(png, in);
    png_set_sig_bytes(png, SignatureBytes);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        refusal = Refusal::notPalette;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.bitDepth = png_get_bit_depth(png, info);
    png_colorp palette = nullptr;
    int paletteSize = 0;
    png_get_PLTE(png, info, &palette, &paletteSize);
    for (int i = 0; i < paletteSize; ++i)
        image.palette.push_back(PngColour{palette[i].red, palette[i].green, palette[i].blue});

    png_set_packing(png);  // one index per byte
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.indices.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    rows.resize(image.height);
    for (int y = 0; y < image.height; ++y)
        rows[y] = image.indices.data() + static_cast<std::size_t>(y) * image.width;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

PaletteImage readPalettePng(const std::filesystem::path& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) throw FileError(path.string() + ": cannot open: " + std::strerror(errno));
    png_byte signature[SignatureBytes] = {};
    if (std::fread(signature, 1, SignatureBytes, in) != SignatureBytes ||
        png_sig_cmp(signature, 0, SignatureBytes) != 0) {
        std::fclose(in);
        throw FileError(path.string() + ": not a PNG file");
    }
    PaletteImage image;
    std::vector<png_bytep> rows;
    PngFailure failure;
    Refusal refusal = Refusal::none;
    bool read = readPng(in, image, rows, failure, refusal);
    std::fclose(in);
    if (refusal == Refusal::notPalette)
        throw FileError(path.string() + ": not an indexed (palette) PNG; only those can be made into pictures for now");
    if (!read) throw FileError(path.string() + ": bad PNG: " + failure.message);
    return image;
}

}  // namespace imaging
