// Picture files spoiled in what the format does not provide for (header
// fields, run codes, pixel data cut short), and the helpers that spoil them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/picture_layout.h"
#include "mz/mz_header.h"
#include "picturefile/writer.h"

namespace badcases {

using base::BitsPerPixelField;
using base::BytesPerLineField;
using base::CompressionField;
using base::HeaderLongField;
using base::HeightField;
using base::WidthField;
using mz::MzHeaderBytes;

void setField(std::vector<uint8_t>& file, size_t field, uint16_t value);
void setLong(std::vector<uint8_t>& file, size_t field, uint32_t value);
uint32_t pixelDataStart(const std::vector<uint8_t>& file);
// Fills the image with zeros to a whole paragraph, mends the MZ sizes and
// asks for no extra paragraphs: DOS then gives the program a block that ends
// where its image does, so every read past the image is one past the block.
void endBlockAtImage(std::vector<uint8_t>& file);
// Cuts the file at `size`, then ends the block at the image.
void truncateTo(std::vector<uint8_t>& file, size_t size);

struct BadCase {
    const char* name;
    int bits;
    picturefile::Compression compression;
    std::function<void(std::vector<uint8_t>&)> spoil;
};

std::vector<BadCase> badCases();

}  // namespace badcases
