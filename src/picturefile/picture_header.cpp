#include "picturefile/picture_header.h"

#include <algorithm>

#include "picturefile/bytes.h"

namespace picturefile {
namespace {

constexpr std::size_t ReservedOffset = 0x15;
constexpr std::size_t CreatorTagOffset = 0x1D;

}  // namespace

std::string PictureHeader::creatorText() const {
    auto end = std::find(creatorTag.begin(), creatorTag.end(), uint8_t{0});
    return std::string(creatorTag.begin(), end);
}

PictureHeader readPictureHeader(std::span<const uint8_t> image) {
    PictureHeader h;
    h.headerLong = readLong(image, 0x03);
    h.headerWord = readWord(image, 0x07);
    h.dataOffset = readWord(image, 0x09);
    h.width = readWord(image, 0x0B);
    h.height = readWord(image, 0x0D);
    h.bytesPerLine = readWord(image, 0x0F);
    h.bitsPerPixel = readWord(image, 0x11);
    h.compression = readWord(image, 0x13);
    std::copy_n(image.begin() + ReservedOffset, h.reserved.size(), h.reserved.begin());
    std::copy_n(image.begin() + CreatorTagOffset, h.creatorTag.size(), h.creatorTag.begin());
    return h;
}

Palette readPalette(std::span<const uint8_t> image) {
    Palette palette;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        std::size_t at = PaletteOffset + 3 * i;
        palette[i] = Rgb{image[at], image[at + 1], image[at + 2]};
    }
    return palette;
}

void storePictureHeader(const PictureHeader& h, std::span<uint8_t> image) {
    writeLong(image, 0x03, h.headerLong);
    writeWord(image, 0x07, h.headerWord);
    writeWord(image, 0x09, h.dataOffset);
    writeWord(image, 0x0B, h.width);
    writeWord(image, 0x0D, h.height);
    writeWord(image, 0x0F, h.bytesPerLine);
    writeWord(image, 0x11, h.bitsPerPixel);
    writeWord(image, 0x13, h.compression);
    std::copy(h.reserved.begin(), h.reserved.end(), image.begin() + ReservedOffset);
    std::copy(h.creatorTag.begin(), h.creatorTag.end(), image.begin() + CreatorTagOffset);
}

void storePalette(const Palette& palette, std::span<uint8_t> image) {
    for (std::size_t i = 0; i < palette.size(); ++i) {
        std::size_t at = PaletteOffset + 3 * i;
        image[at] = palette[i].red;
        image[at + 1] = palette[i].green;
        image[at + 2] = palette[i].blue;
    }
}

std::array<uint8_t, CreatorTagBytes> creatorTagOf(const std::string& text) {
    std::array<uint8_t, CreatorTagBytes> tag{};
    std::copy_n(text.begin(), std::min(text.size(), tag.size()), tag.begin());
    return tag;
}

}  // namespace picturefile
