/*
 * Decodes PNGs with libpng, either to get a palette picture's indexes and colours or only to learn
 * what is wrong with a file. Both the path and the in-memory route open a std::FILE, check and
 * consume the signature, and pass the stream to decodePng. Its callers own the buffers, the
 * failure record and the stream, because a libpng error jumps out of the decoder without running
 * destructors. They close the stream before throwing or returning.
 */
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

// pastSignature reads this many bytes itself, and libpng is told so before it goes on from there.
constexpr std::size_t SignatureBytes = 8;

enum class Decoded { palette, other, failed };

// Decodes the file past its signature, libpng's errors landing in `failure`:
// a palette PNG's indices into `image`; any other PNG stops after its header
// when `paletteOnly`, or else has its lines decoded into `line` and dropped,
// which still finds their damage.
Decoded decodePng(std::FILE* in, bool paletteOnly, PaletteImage& image, std::vector<png_bytep>& rows,
                  std::vector<uint8_t>& line, PngFailure& failure) {
    // The error function jumps to the setjmp below, while the warning function notes the first
    // text and returns, so decoding goes on after a warning.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, notePngError, notePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Also right when `png` itself could not be made, as libpng does nothing for a null
        // struct.
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "out of memory");
        return Decoded::failed;
    }
    // An error in the libpng calls below comes back here with a nonzero value and its text already
    // in `failure`. `png` and `info` are not changed after this point, so their values still hold
    // after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Decoded::failed;
    }
    png_set_read_fn(png, in, readPngData);
    // Without this libpng would look for the signature again in the bytes that follow it.
    png_set_sig_bytes(png, SignatureBytes);
    png_read_info(png, info);
    int height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        if (!paletteOnly) {
            // An interlaced PNG takes 7 passes over its rows, others 1. Each pass has to ask for
            // every row, or libpng would not reach the end of the data.
            int passes = png_set_interlace_handling(png);
            png_read_update_info(png, info);
            // Sized after png_read_update_info, when the row length is final. One row is enough,
            // as each overwrites the last.
            line.resize(png_get_rowbytes(png, info));
            for (int pass = 0; pass < passes; ++pass)
                for (int y = 0; y < height; ++y) png_read_row(png, line.data(), nullptr);
            png_read_end(png, nullptr);
        }
        png_destroy_read_struct(&png, &info, nullptr);
        return Decoded::other;
    }
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = height;
    image.bitDepth = png_get_bit_depth(png, info);
    png_colorp palette = nullptr;
    int paletteSize = 0;
    png_get_PLTE(png, info, &palette, &paletteSize);
    for (int i = 0; i < paletteSize; ++i)
        image.palette.push_back(PngColour{palette[i].red, palette[i].green, palette[i].blue});

    png_set_packing(png);  // one index per byte
    // Has to be set before png_read_update_info. The number of passes is not needed, because
    // png_read_image runs them itself.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.indices.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    // Pointers into image.indices, one per row, so libpng writes the indexes in place; the vector
    // must not be resized until the read is over.
    rows.resize(image.height);
    for (int y = 0; y < image.height; ++y)
        rows[y] = image.indices.data() + static_cast<std::size_t>(y) * image.width;
    png_read_image(png, rows.data());
    // Reads on through the chunks after the pixels, so damage there is found as well.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return Decoded::palette;
}

// `in` past its signature; FileError naming the file otherwise.
std::FILE* pastSignature(const std::filesystem::path& path, std::FILE* in) {
    // Reports errno, so nothing that could change it may come between the failed open and this
    // call.
    if (!in) throw FileError(path.string() + ": cannot open: " + std::strerror(errno));
    png_byte signature[SignatureBytes] = {};
    if (std::fread(signature, 1, SignatureBytes, in) != SignatureBytes ||
        png_sig_cmp(signature, 0, SignatureBytes) != 0) {
        // The stream has no other owner yet, so it is closed here before the throw; on success the
        // caller must close it.
        std::fclose(in);
        throw FileError(path.string() + ": not a PNG file");
    }
    return in;
}

std::FILE* openPng(const std::filesystem::path& path) { return pastSignature(path, std::fopen(path.c_str(), "rb")); }

// libpng reads through a std::FILE; one over the bytes lets it read a file
// held in memory (fmemopen refuses an empty buffer).
std::FILE* openPng(const std::filesystem::path& name, std::span<const uint8_t> bytes) {
    if (bytes.empty()) throw FileError(name.string() + ": not a PNG file");
    // The cast only satisfies fmemopen's signature: the stream is opened for reading. It reads
    // straight from `bytes`, which must outlive it.
    return pastSignature(name, fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb"));
}

// Takes over the open stream and closes it before looking at the result, so that neither throw
// leaks it.
PaletteImage readPaletteFrom(const std::filesystem::path& path, std::FILE* in) {
    PaletteImage image;
    std::vector<png_bytep> rows;
    std::vector<uint8_t> line;
    PngFailure failure;
    Decoded decoded = decodePng(in, true, image, rows, line, failure);
    std::fclose(in);
    if (decoded == Decoded::other)
        throw FileError(path.string() + ": not an indexed (palette) PNG; only those can be made into pictures for now");
    if (decoded == Decoded::failed) throw FileError(path.string() + ": bad PNG: " + failure.message);
    return image;
}

}  // namespace

PaletteImage readPalettePng(const std::filesystem::path& path) { return readPaletteFrom(path, openPng(path)); }

PaletteImage readPalettePng(const std::filesystem::path& name, std::span<const uint8_t> bytes) {
    return readPaletteFrom(name, openPng(name, bytes));
}

std::string pngDamage(const std::filesystem::path& name, std::span<const uint8_t> bytes) {
    std::FILE* in = openPng(name, bytes);
    PaletteImage image;
    std::vector<png_bytep> rows;
    std::vector<uint8_t> line;
    PngFailure failure;
    // With paletteOnly false the lines of all colour types are decoded, not just those of palette
    // pictures.
    bool failed = decodePng(in, false, image, rows, line, failure) == Decoded::failed;
    std::fclose(in);
    // The arrays are copied into the returned string before `failure` goes away. With no error and
    // no warning, firstWarning is still empty.
    return failed ? failure.message : failure.firstWarning;
}

}  // namespace imaging
