// The picture header and palette at the start of the load image, where
// base/picture_layout.h puts them: the entry jump (the viewer's, never read
// as data), the fields of PictureHeaderFields, and the palette.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>

#include "base/picture_layout.h"
#include "picturefile/indexed_image.h"

namespace picturefile {

using base::CreatorTagBytes;
using base::PaletteBytes;
using base::PaletteOffset;
using base::PictureAreaEnd;
using base::PictureHeaderOffset;
using base::RawCompression;
using base::RunLengthCompression;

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
};

// One field of the header: where it lies in the load image (a little-endian
// word or long, or bytes as they are), and how `info` names and shows it.
template <typename Value>
struct PictureHeaderField {
    std::size_t offset;
    Value PictureHeader::*member;
    const char* key;    // JSON member name
    const char* label;  // text label
    bool shownInHex;    // bytes: in hex, not as text up to the first zero
};

// Every field, in the header's order: what reading, writing and `info` go by.
inline constexpr std::tuple PictureHeaderFields{
    // the viewer does not read it
    PictureHeaderField<uint32_t>{base::HeaderLongField, &PictureHeader::headerLong, "headerLong", "header long", false},
    PictureHeaderField<uint16_t>{base::HeaderWordField, &PictureHeader::headerWord, "headerWord", "header word",
                                 false},  // 0 in ours
    PictureHeaderField<uint16_t>{base::DataOffsetField, &PictureHeader::dataOffset, "dataOffset",
                                 "data offset (stored)", false},
    PictureHeaderField<uint16_t>{base::WidthField, &PictureHeader::width, "width", "width", false},
    PictureHeaderField<uint16_t>{base::HeightField, &PictureHeader::height, "height", "height", false},
    PictureHeaderField<uint16_t>{base::BytesPerLineField, &PictureHeader::bytesPerLine, "bytesPerLine",
                                 "bytes per line", false},
    PictureHeaderField<uint16_t>{base::BitsPerPixelField, &PictureHeader::bitsPerPixel, "bitsPerPixel",
                                 "bits per pixel", false},
    PictureHeaderField<uint16_t>{base::CompressionField, &PictureHeader::compression, "compression", "compression",
                                 false},
    PictureHeaderField<std::array<uint8_t, 8>>{base::ReservedField, &PictureHeader::reserved, "reserved", "reserved",
                                               true},  // zero
    PictureHeaderField<std::array<uint8_t, CreatorTagBytes>>{base::CreatorTagField, &PictureHeader::creatorTag,
                                                             "creatorTag", "creator tag", false},
};

// Calls `visit` with each field of PictureHeaderFields in turn.
template <typename Visit>
void forEachPictureHeaderField(Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, PictureHeaderFields);
}

// Both read from / store into a load image of at least PictureAreaEnd bytes.
PictureHeader readPictureHeader(std::span<const uint8_t> image);
Palette readPalette(std::span<const uint8_t> image);
void storePictureHeader(const PictureHeader&, std::span<uint8_t> image);
void storePalette(const Palette&, std::span<uint8_t> image);

// Bytes as text up to their first zero.
std::string textUpToZero(std::span<const uint8_t> bytes);

// A creator tag holding `text`, cut to 25 bytes and zero-filled.
std::array<uint8_t, CreatorTagBytes> creatorTagOf(const std::string& text);

}  // namespace picturefile
