#include "picturefile/reader.h"

#include <string>

#include "base/picture_layout.h"
#include "picturefile/format_error.h"

namespace picturefile {

std::span<const uint8_t> PictureFile::pixelData() const {
    if (pixelDataStart >= image.size()) return {};
    return std::span<const uint8_t>(image).subspan(pixelDataStart);
}

namespace {

mz::MzHeader checkedMzHeader(std::span<const uint8_t> file) {
    try {
        return mz::readMzHeader(file);
    } catch (const mz::HeaderError& e) {
        throw FormatError(e.what());
    }
}

}  // namespace

PictureFile readPictureFile(std::span<const uint8_t> file) {
    PictureFile p;
    p.mz = checkedMzHeader(file);
    auto image = file.subspan(p.mz.imageStart(), p.mz.imageEnd() - p.mz.imageStart());
    if (image.size() < PictureAreaEnd)
        throw FormatError("load image of " + std::to_string(image.size()) +
                          " bytes is too short for the picture header and palette (" +
                          std::to_string(PictureAreaEnd) + " bytes)");
    p.image.assign(image.begin(), image.end());
    p.header = readPictureHeader(p.image);
    p.palette = readPalette(p.image);
    p.pixelDataStart = p.mz.stackSegment * 16u + base::StackAreaBytes;
    return p;
}

}  // namespace picturefile
