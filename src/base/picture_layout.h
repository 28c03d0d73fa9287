// Where things lie in a picture file's load image: the viewer's entry jump
// at 0000h..0002h, the picture header's fields from 0003h, the palette at
// 0036h, and the stack area between the viewer and the pixel data. Every
// offset is from the load image's first byte.
//
// Freestanding and header-only: the viewer (the 16-bit DOS build included),
// the reader and writer of picture files, and the tests go by these.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace base {

inline constexpr size_t PictureHeaderOffset = 0x03;

// The header's fields, in order; words and the long are little-endian.
inline constexpr size_t HeaderLongField = 0x03;    // a long: the load image's length as our writer stores it
inline constexpr size_t HeaderWordField = 0x07;
inline constexpr size_t DataOffsetField = 0x09;    // as stored: the viewer computes its own
inline constexpr size_t WidthField = 0x0B;
inline constexpr size_t HeightField = 0x0D;
inline constexpr size_t BytesPerLineField = 0x0F;
inline constexpr size_t BitsPerPixelField = 0x11;
inline constexpr size_t CompressionField = 0x13;
inline constexpr size_t ReservedField = 0x15;      // 8 bytes
inline constexpr size_t CreatorTagField = 0x1D;    // CreatorTagBytes of ASCII, zero-filled
inline constexpr size_t CreatorTagBytes = 25;

inline constexpr size_t PaletteOffset = 0x36;
inline constexpr size_t PaletteBytes = 768;
inline constexpr size_t PictureAreaEnd = PaletteOffset + PaletteBytes;  // 0336h

// The compression field: 2 is run-length coded, anything else raw.
inline constexpr uint16_t RunLengthCompression = 2;
inline constexpr uint16_t RawCompression = 1;

// The stack area behind the viewer, rounded up to a paragraph: the MZ
// header's SS points at its start and SP at its end, and the pixel data
// starts right behind it.
inline constexpr uint32_t StackAreaBytes = 512;

static_assert(CreatorTagField + CreatorTagBytes == PaletteOffset, "the fields fill the header up to the palette");

}  // namespace base
