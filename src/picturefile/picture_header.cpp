#include "picturefile/picture_header.h"

#include <algorithm>

#include "base/little_endian.h"

namespace picturefile {
namespace {

void load(uint16_t& value, std::span<const uint8_t> image, std::size_t at) { value = base::readWord(image, at); }
void load(uint32_t& value, std::span<const uint8_t> image, std::size_t at) { value = base::readLong(image, at); }
template <std::size_t N>
void load(std::array<uint8_t, N>& value, std::span<const uint8_t> image, std::size_t at) {
    std::copy_n(image.begin() + at, N, value.begin());
}

void store(uint16_t value, std::span<uint8_t> image, std::size_t at) { base::writeWord(image, at, value); }
void store(uint32_t value, std::span<uint8_t> image, std::size_t at) { base::writeLong(image, at, value); }
template <std::size_t N>
void store(const std::array<uint8_t, N>& value, std::span<uint8_t> image, std::size_t at) {
    std::copy(value.begin(), value.end(), image.begin() + at);
}

}  // namespace

std::string textUpToZero(std::span<const uint8_t> bytes) {
    auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return std::string(bytes.begin(), end);
}

PictureHeader readPictureHeader(std::span<const uint8_t> image) {
    PictureHeader h;
    forEachPictureHeaderField([&](const auto& f) { load(h.*f.member, image, f.offset); });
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
    forEachPictureHeaderField([&](const auto& f) { store(h.*f.member, image, f.offset); });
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
