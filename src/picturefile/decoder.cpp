#include "picturefile/decoder.h"

#include <vector>

#include "picturefile/line_packing.h"
#include "picturefile/run_length.h"

namespace picturefile {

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
    std::vector<uint8_t> line(layout.lineBytes());
    PixelDataReader reader(file.pixelData());
    for (int y = 0; y < image.height; ++y) {
        for (int k = 0; k < layout.rowsPerLine; ++k) {
            std::span<uint8_t> row(line.data() + k * layout.rowBytes, layout.rowBytes);
            if (h.isRunLengthCoded())
                reader.readRunLengthRow(row);
            else
                reader.readRawRow(row);
        }
        unpackLine(line, layout, y, image);
    }
    out.bytesUsed = reader.bytesUsed();
    out.bytesMissing = reader.bytesMissing();
    return out;
}

}  // namespace picturefile
