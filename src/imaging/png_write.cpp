/*
 * Writes pixels as PNG files, choosing the palette form when the colours allow it. True-colour
 * input is first counted into a palette; up to 256 colours go on to writePalettePng, more are
 * written as RGB. Both routes check the size, lay out one pointer per row and describe the picture
 * in a PngDescription, which writePngFile passes to libpng inside writeFileWhole. A libpng failure
 * comes back as a result with its text and becomes a FileError only outside the function that
 * holds the setjmp.
 */
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "imaging/files.h"
#include "imaging/png.h"
#include "imaging/png_failure.h"

namespace imaging {

namespace {

// Borrows the palette and rows, so the caller's vectors must live until the write is done. It has
// only plain members, and a null palette means true colour.
struct PngDescription {
    int width = 0, height = 0, bitDepth = 8, colourType = PNG_COLOR_TYPE_RGB;
    const png_color* palette = nullptr;
    int paletteSize = 0;
    png_bytep* rows = nullptr;  // one byte per sample, packed here for depths below 8
};

// Returns false with the reason in `failure` instead of throwing, and keeps no locals with
// destructors, as the error jump would skip them.
bool writePng(std::FILE* out, const PngDescription& d, PngFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, notePngError,
                                              notePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return false;
    }
    // Write errors from writePngData land here as well as libpng's own, and the structs are freed
    // before reporting.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // No flush function: the file is flushed, and its errors told, when
    // writeFileWhole closes it.
    png_set_write_fn(png, out, writePngData, nullptr);
    png_set_IHDR(png, info, d.width, d.height, d.bitDepth, d.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (d.palette) {
        png_set_PLTE(png, info, d.palette, d.paletteSize);
        // Deflate's quickest level: a 640 by 480 16-colour screenshot comes
        // out about 40% larger than at the default level, and the whole
        // screenshot run a quarter quicker (bench/screenshot_bench).
        png_set_compression_level(png, 1);
    }
    png_write_info(png, info);
    // The rows hold one index per byte; this has libpng pack them, eight to a byte at depth 1.
    if (d.bitDepth < 8) png_set_packing(png);
    png_write_image(png, d.rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void writePngFile(const std::filesystem::path& path, const PngDescription& d) {
    // The throw happens inside the callback, so writeFileWhole sees the failure before it could
    // take the file as finished.
    writeFileWhole(path, [&](std::FILE* out) {
        PngFailure failure;
        if (!writePng(out, d, failure))
            throw FileError(path.string() + ": cannot write: " + failure.message);
    });
}

std::vector<png_bytep> rowPointers(std::vector<uint8_t>& samples, int height, std::size_t rowBytes) {
    std::vector<png_bytep> rows(height);
    // Points into `samples`, which must not grow or be freed while the rows are in use.
    for (int y = 0; y < height; ++y) rows[y] = samples.data() + y * rowBytes;
    return rows;
}

void checkSize(const std::filesystem::path& path, int width, int height, std::size_t pixels) {
    // The sides are tested before they are multiplied, and the product is taken in size_t, since
    // 50000 x 50000 would overflow an int.
    if (width < 1 || height < 1 || pixels != static_cast<std::size_t>(width) * height)
        throw FileError(path.string() + ": cannot write PNG of " + std::to_string(width) + " x " +
                        std::to_string(height) + " from " + std::to_string(pixels) + " pixels");
}

// The colours in order of first appearance and each pixel's index among
// them; nothing when there are more than 256. Screens come in runs of one
// colour, so the last colour is looked at before the table.
std::optional<PaletteImage> paletteImageOf(int width, int height, std::span<const uint32_t> pixels) {
    constexpr uint32_t Empty = 0xFFFFFFFF;  // no 0xRRGGBB value has a top byte
    // 1024 slots for at most 256 colours: the table is never more than a quarter full, so the
    // search for a free slot always ends.
    constexpr int TableBits = 10;
    std::array<uint32_t, 1 << TableBits> colours;
    std::array<uint8_t, 1 << TableBits> indices;
    colours.fill(Empty);
    PaletteImage image{width, height, 8, std::vector<uint8_t>(pixels.size()), {}};
    uint32_t last = Empty;
    uint8_t lastIndex = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        uint32_t c = pixels[i];
        if (c != last) {
            // The multiplication spreads similar colours and its top 10 bits choose the slot:
            // colour 1 gives 2654435761 >> 22 = 632. If another colour is there, the search moves
            // to the next slot, wrapping from 1023 to 0.
            uint32_t slot = (c * 2654435761u) >> (32 - TableBits);
            while (colours[slot] != Empty && colours[slot] != c) slot = (slot + 1) & ((1 << TableBits) - 1);
            if (colours[slot] == Empty) {
                // Tested only when a new colour turns up, so exactly 256 pass and the 257th ends
                // the attempt. It also keeps the index below within a byte.
                if (image.palette.size() == 256) return std::nullopt;
                colours[slot] = c;
                // The index is the palette's size before the colour is added, so this has to come
                // before push_back.
                indices[slot] = static_cast<uint8_t>(image.palette.size());
                image.palette.push_back(
                    PngColour{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
            }
            last = c;
            lastIndex = indices[slot];
        }
        image.indices[i] = lastIndex;
    }
    std::size_t count = image.palette.size();
    // Rounded up to a depth PNG has: 3 colours take 2 bits, 5 take 4, and 17 take 8.
    image.bitDepth = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
    return image;
}

}  // namespace

void writeRgbPng(const std::filesystem::path& path, int width, int height,
                 std::span<const uint32_t> pixels) {
    // Comes before the colours are counted, so no palette picture is built for sizes that do not
    // match the pixels.
    checkSize(path, width, height, pixels.size());
    if (std::optional<PaletteImage> image = paletteImageOf(width, height, pixels)) {
        writePalettePng(path, *image);
        return;
    }
    std::vector<uint8_t> samples;
    samples.reserve(pixels.size() * 3);
    for (uint32_t p : pixels) {
        // Split into red, green, blue, the byte order of PNG: 0x112233 becomes 11, 22, 33.
        samples.push_back(static_cast<uint8_t>(p >> 16));
        samples.push_back(static_cast<uint8_t>(p >> 8));
        samples.push_back(static_cast<uint8_t>(p));
    }
    std::vector<png_bytep> rows = rowPointers(samples, height, static_cast<std::size_t>(width) * 3);
    writePngFile(path, PngDescription{width, height, 8, PNG_COLOR_TYPE_RGB, nullptr, 0, rows.data()});
}

void writePalettePng(const std::filesystem::path& path, const PaletteImage& image) {
    checkSize(path, image.width, image.height, image.indices.size());
    // The number of colours the depth can index: 16 at depth 4. An empty palette is refused too,
    // as a palette PNG needs at least one entry.
    std::size_t most = std::size_t{1} << image.bitDepth;
    if (image.palette.empty() || image.palette.size() > most)
        throw FileError(path.string() + ": cannot write a PNG of " + std::to_string(image.bitDepth) +
                        " bits with " + std::to_string(image.palette.size()) + " colours");
    std::vector<png_color> palette;
    for (const PngColour& c : image.palette) palette.push_back(png_color{c.red, c.green, c.blue});
    // Copied because libpng takes rows through non-const pointers and `image` is const.
    std::vector<uint8_t> samples = image.indices;
    std::vector<png_bytep> rows = rowPointers(samples, image.height, image.width);
    writePngFile(path, PngDescription{image.width, image.height, image.bitDepth, PNG_COLOR_TYPE_PALETTE,
                                      palette.data(), static_cast<int>(palette.size()), rows.data()});
}

}  // namespace imaging
