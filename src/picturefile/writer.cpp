#include "picturefile/writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/picture_layout.h"
#include "picturefile/line_packing.h"
#include "picturefile/picture_header.h"
#include "picturefile/run_length.h"

namespace picturefile {
namespace {

using base::StackAreaBytes;

constexpr uint32_t PageBytes = 512;
constexpr uint32_t LargestFile = 0xFFFFu * PageBytes;  // what the MZ page count can describe

void checkViewerImage(std::span<const uint8_t> viewer) {
    // The viewer addresses its image, stack included, within one 64 KB segment.
    if (viewer.size() % 16 != 0 || viewer.size() < PictureAreaEnd ||
        viewer.size() > 0x10000 - StackAreaBytes)
        throw std::invalid_argument("viewer image of " + std::to_string(viewer.size()) +
                                    " bytes: must be a multiple of 16 from " +
                                    std::to_string(PictureAreaEnd) + " to " +
                                    std::to_string(0x10000 - StackAreaBytes) + " bytes");
}

void checkImage(const IndexedImage& image) {
    if (!isPictureDepth(image.bitsPerPixel))
        throw std::invalid_argument("a picture has 1, 2, 3, 4 or 8 bits per pixel, not " +
                                    std::to_string(image.bitsPerPixel));
    if (image.width < 1 || image.width > 32767 || image.height < 1 || image.height > 32767)
        throw std::invalid_argument("picture of " + std::to_string(image.width) + " x " +
                                    std::to_string(image.height) +
                                    " pixels: width and height must be 1 to 32767");
    int x = 0, y = 0;
    if (findIndexBeyondDepth(image, image.bitsPerPixel, x, y))
        throw std::invalid_argument("colour " + std::to_string(image.at(x, y)) + " at (" +
                                    std::to_string(x) + ", " + std::to_string(y) +
                                    ") does not fit in " + std::to_string(image.bitsPerPixel) +
                                    " bits");
}

PictureHeader headerFor(const IndexedImage& image, Compression compression,
                        uint32_t pixelDataStart, uint32_t imageLength) {
    PictureHeader h;
    h.headerLong = imageLength;  // as the format has it; the viewer does not read it
    h.headerWord = 0;
    h.dataOffset = static_cast<uint16_t>(pixelDataStart);
    h.width = static_cast<uint16_t>(image.width);
    h.height = static_cast<uint16_t>(image.height);
    h.bytesPerLine = storedBytesPerLine(image.width, image.bitsPerPixel);
    h.bitsPerPixel = static_cast<uint16_t>(image.bitsPerPixel);
    h.compression = compression == Compression::runLength ? RunLengthCompression : RawCompression;
    h.creatorTag = creatorTagOf("selfshow " SELFSHOW_VERSION);
    return h;
}

}  // namespace

mz::MzHeader mzHeaderFor(uint32_t fileSize, uint16_t stackSegment) {
    mz::MzHeader header;
    header.bytesInLastPage = static_cast<uint16_t>(fileSize % PageBytes);
    header.pages = static_cast<uint16_t>((fileSize + PageBytes - 1) / PageBytes);
    header.relocations = 0;
    header.headerParagraphs = mz::MzHeaderBytes / 16;
    header.minExtraParagraphs = 0;  // the stack lies inside the image
    header.maxExtraParagraphs = 0xFFFF;
    header.stackSegment = stackSegment;
    header.stackPointer = StackAreaBytes;  // the top of the stack area
    header.instructionPointer = 0;
    header.codeSegment = 0;
    header.relocationTableOffset = mz::MzHeaderBytes;  // empty table at the header's end
    return header;
}

std::vector<uint8_t> encodePixelData(const IndexedImage& image, Compression compression) {
    LineLayout layout = storedLineLayout(image.width, image.bitsPerPixel);
    std::vector<uint8_t> line(layout.lineBytes());
    std::vector<uint8_t> out;
    for (int y = 0; y < image.height; ++y) {
        packLine(image, y, layout, line);
        if (compression == Compression::raw) {
            out.insert(out.end(), line.begin(), line.end());
            continue;
        }
        for (int k = 0; k < layout.rowsPerLine; ++k)
            encodeRunLengthRow(std::span<const uint8_t>(line).subspan(k * layout.rowBytes,
                                                                      layout.rowBytes),
                               out);
    }
    return out;
}

std::vector<uint8_t> writePictureFile(const IndexedImage& image, Compression compression,
                                      std::span<const uint8_t> viewerImage) {
    checkViewerImage(viewerImage);
    checkImage(image);
    std::vector<uint8_t> pixelData = encodePixelData(image, compression);
    uint32_t pixelDataStart = static_cast<uint32_t>(viewerImage.size()) + StackAreaBytes;
    uint64_t imageLength = pixelDataStart + static_cast<uint64_t>(pixelData.size());
    if (imageLength + mz::MzHeaderBytes > LargestFile)
        throw std::invalid_argument("picture file of " + std::to_string(imageLength + mz::MzHeaderBytes) +
                                    " bytes is larger than an MZ header can describe");

    std::vector<uint8_t> file(mz::MzHeaderBytes + pixelDataStart);
    std::span<uint8_t> loadImage = std::span<uint8_t>(file).subspan(mz::MzHeaderBytes);
    std::copy(viewerImage.begin(), viewerImage.end(), loadImage.begin());
    std::fill(loadImage.begin() + PictureHeaderOffset, loadImage.begin() + PictureAreaEnd, uint8_t{0});
    storePictureHeader(headerFor(image, compression, pixelDataStart, static_cast<uint32_t>(imageLength)),
                       loadImage);
    storePalette(image.palette, loadImage);
    file.insert(file.end(), pixelData.begin(), pixelData.end());

    mz::MzHeader mz = mzHeaderFor(static_cast<uint32_t>(file.size()), static_cast<uint16_t>(viewerImage.size() / 16));
    mz::storeMzHeader(mz, std::span<uint8_t, mz::MzHeaderBytes>(file.data(), mz::MzHeaderBytes));
    return file;
}

}  // namespace picturefile
