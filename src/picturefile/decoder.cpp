#include "picturefile/decoder.h"

#include <functional>
#include <vector>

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

DecodedPicture decodePicture(const PictureFile& file) {
    const PictureHeader& h = file.header;
    checkDecodable(h);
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
