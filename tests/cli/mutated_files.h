// Picture files spoiled by a seeded generator: small pictures of every depth
// and both codings, written by our writer around this build's viewer, with
// header fields, the image length, the pixel data and the MZ header's fields
// changed, and files cut short. The same seed gives the same files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/picture_layout.h"
#include "picturefile/writer.h"

namespace mutated {

using Bytes = std::vector<uint8_t>;

struct MutatedFile {
    // The seed, the picture and each change made, in order: enough to make
    // the file again.
    std::string name;
    Bytes bytes;
    // Nothing changed that the DOS build and the host build take
    // differently (the MZ header's initial stack): both CPUs must show the
    // same.
    bool cpusAgree = true;
};

// `count` files; file i is made from the seed `seed + i` alone.
std::vector<MutatedFile> mutatedFiles(uint32_t seed, int count);

// The parts of a file as our writer lays it out, in file offsets, found from
// the MZ header's SS: taken before the header is spoiled.
struct Layout {
    std::size_t pixelDataStart;
    std::size_t stackAreaStart;
};
Layout layoutOf(const Bytes& file);

// The pattern picture, as our writer stores it with this build's viewer.
Bytes pictureFile(int bits, picturefile::Compression, int width, int height);

// Image offsets of the fields the viewer reads.
using base::BitsPerPixelField;
using base::BytesPerLineField;
using base::CompressionField;
using base::HeaderLongField;
using base::HeightField;
using base::WidthField;

// The spoilers the generator draws from, for tables of chosen cases.
void setHeaderWord(Bytes& file, std::size_t field, uint16_t value);
void setHeaderLong(Bytes& file, std::size_t field, uint32_t value);
// Cuts the file, leaving the image length in the header alone; `mendMz`
// makes the MZ header's sizes describe what is left, so that DOS loads it.
void cutTo(Bytes& file, std::size_t size, bool mendMz);
// The MZ header's sizes describe `size` bytes (the file itself may hold more).
void setMzSizes(Bytes& file, std::size_t size);
void setMzWord(Bytes& file, std::size_t offset, uint16_t value);
// Every byte of the pixel data, where `layout` has it, becomes `value`.
void fillPixelData(Bytes& file, const Layout& layout, uint8_t value);

}  // namespace mutated
