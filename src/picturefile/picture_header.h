// The picture header and palette at the start of the load image.
//
//   image offset  size  field
//   0000h          3    entry jump (the viewer's; never read as data)
//   0003h          4    headerLong: the load image's length in bytes
//   0007h          2    headerWord: 0 in our files
//   0009h          2    dataOffset as stored (the viewer computes its own)
//   000Bh          2    width          000Dh 2 height
//   000Fh          2    bytesPerLine   0011h 2 bitsPerPixel
//   0013h          2    compression: 2 run-length coded, anything else raw
//   0015h          8    reserved, zero
//   001Dh         25    creator tag, ASCII, zero-filled
//   0036h        768    palette: 256 x red, green, blue (0..255)
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "picturefile/indexed_image.h"

namespace picturefile {

inline constexpr std::size_t PictureHeaderOffset = 0x03;
inline constexpr std::size_t PaletteOffset = 0x36;
inline constexpr std::size_t PaletteBytes = 768;
inline constexpr std::size_t PictureAreaEnd = PaletteOffset + PaletteBytes;  // 0336h
inline constexpr std::size_t CreatorTagBytes = 25;
inline constexpr uint16_t RunLengthCompression = 2;
inline constexpr uint16_t RawCompression = 1;

struct PictureHeader {
    uint32_t headerLong = 0;
    uint16_t headerWord = 0;
    uint16_t dataOffset = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t bytesPerLine = 0;
    uint16_t bitsPerPixel = 0;
    uint16_t compression = RawCompression;
    std::array<uint8_t, 8> reserved{};
    std::array<uint8_t, CreatorTagBytes> creatorTag{};

    bool isRunLengthCoded() const { return compression == RunLengthCompression; }
    // The tag's text up to its first zero byte.
    std::string creatorText() const;
};

// Both read from / store into a load image of at least PictureAreaEnd bytes.
PictureHeader readPictureHeader(std::span<const uint8_t> image);
Palette readPalette(std::span<const uint8_t> image);
void storePictureHeader(const PictureHeader&, std::span<uint8_t> image);
void storePalette(const Palette&, std::span<uint8_t> image);

// A creator tag holding `text`, cut to 25 bytes and zero-filled.
std::array<uint8_t, CreatorTagBytes> creatorTagOf(const std::string& text);

}  // namespace picturefile
