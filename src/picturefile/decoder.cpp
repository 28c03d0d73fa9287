#include "picturefile/decoder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "picturefile/format_error.h"
#include "picturefile/line_packing.h"
#include "picturefile/run_length.h"

namespace picturefile {
namespace {

using LineHandler = std::function<void(int y, std::span<const uint8_t> line)>;

// Reads every stored line, top first, and hands it over.
PixelDataExtent readLines(const PictureFile& file, const LineHandler& onLine) {
    const PictureHeader& h = file.header;
    checkDecodable(h);
    LineLayout layout = lineLayoutOf(h);
    std::vector<uint8_t> line(layout.lineBytes());
    PixelDataReader reader(file.pixelData());
    for (int y = 0; y < h.height; ++y) {
        for (int k = 0; k < layout.rowsPerLine; ++k) {
            std::span<uint8_t> row(line.data() + k * layout.rowBytes, layout.rowBytes);
            if (h.isRunLengthCoded())
                reader.readRunLengthRow(row);
            else
                reader.readRawRow(row);
        }
        onLine(y, line);
    }
    return PixelDataExtent{reader.bytesUsed(), reader.bytesMissing()};
}

}  // namespace

// No picture DOS can load codes more pixels: 640 KB of run-length codes,
// 63 pixels in every two bytes. A header that claims more (up to 32767 x
// 32767) is refused before its pixels take memory.
constexpr uint64_t MaxCodablePixels = 655360 / 2 * 63;

DecodedPicture decodePicture(const PictureFile& file) {
    const PictureHeader& h = file.header;
    checkDecodable(h);
    uint64_t pixels = uint64_t(h.width) * uint64_t(h.height);
    if (pixels > MaxCodablePixels)
        throw FormatError("the header claims " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                          " pixels, more than a picture DOS can load could hold (" +
                          std::to_string(MaxCodablePixels) + ")");
    DecodedPicture out;
    IndexedImage& image = out.image;
    image.width = h.width;
    image.height = h.height;
    image.bitsPerPixel = h.bitsPerPixel;
    image.pixels.assign(static_cast<std::size_t>(h.width) * h.height, 0);
    image.palette = file.palette;
    LineLayout layout = lineLayoutOf(h);
    out.extent = readLines(file, [&](int y, std::span<const uint8_t> line) { unpackLine(line, layout, y, image); });
    return out;
}

PixelDataExtent measurePixelData(const PictureFile& file) {
    return readLines(file, [](int, std::span<const uint8_t>) {});
}

}  // namespace picturefile
