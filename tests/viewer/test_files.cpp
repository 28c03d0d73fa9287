#include "test_files.h"

#include "dos/viewer_image.h"

namespace testfiles {

std::span<const uint8_t> realViewerImage() {
    return {selfshowViewerImage, static_cast<size_t>(selfshowViewerImageSize)};
}

picturefile::IndexedImage toIndexed(const expected::Picture& p) {
    picturefile::IndexedImage image;
    image.width = p.width;
    image.height = p.height;
    image.bitsPerPixel = p.bits;
    image.pixels = p.indices;
    for (int i = 0; i < 256; ++i) {
        image.palette[i] = {p.palette[i * 3], p.palette[i * 3 + 1], p.palette[i * 3 + 2]};
    }
    return image;
}

std::vector<uint8_t> pictureFile(const expected::Picture& p, picturefile::Compression compression,
                                 std::span<const uint8_t> viewerImage) {
    return picturefile::writePictureFile(toIndexed(p), compression, viewerImage);
}

std::vector<uint8_t> patternFile(int width, int height, int bits,
                                 picturefile::Compression compression) {
    return pictureFile(expected::patternPicture(width, height, bits), compression);
}

pc::RunResult runOn(const std::string& machine, const std::vector<uint8_t>& file,
                    const std::string& keys) {
    pc::RunOptions options;
    options.machine = machine;
    if (!keys.empty()) options.keys = pc::parseKeyScript(keys);
    return pc::runPicture(file, options);
}

}  // namespace testfiles
