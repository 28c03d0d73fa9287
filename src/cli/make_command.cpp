#include <iostream>
#include <span>

#include "command_error.h"
#include "commands.h"
#include "dos/viewer_image.h"
#include "imaging/files.h"
#include "imaging/png.h"
#include "picture_conversion.h"
#include "picturefile/writer.h"

namespace cli {
namespace {

std::span<const uint8_t> viewerImage() {
    return {selfshowViewerImage, static_cast<std::size_t>(selfshowViewerImageSize)};
}

}  // namespace

int makeCommand(const MakeArguments& a) {
    refuseOutputOverInput(a.image, a.output, "-o");
    imaging::PaletteImage png = imaging::readPalettePng(a.image);
    int bits = a.bitsPerPixel.value_or(png.bitDepth);
    picturefile::IndexedImage picture = pictureFromPng(png, bits, a.image);
    auto compression = a.runLength ? picturefile::Compression::runLength : picturefile::Compression::raw;
    std::vector<uint8_t> file = picturefile::writePictureFile(picture, compression, viewerImage());
    imaging::writeFileWhole(a.output, file);
    std::cout << a.output << ": " << picture.width << " x " << picture.height << ", " << bits
              << " bits per pixel, " << (a.runLength ? "run-length coded" : "raw") << ", "
              << file.size() << " bytes\n";
    return 0;
}

}  // namespace cli
