#include "bad_cases.h"

#include "picturefile/bytes.h"

namespace badcases {

using picturefile::Compression;

void setField(std::vector<uint8_t>& file, size_t field, uint16_t value) {
    picturefile::writeWord(file, MzHeaderBytes + field, value);
}

uint32_t pixelDataStart(const std::vector<uint8_t>& file) {
    return static_cast<uint32_t>(MzHeaderBytes + picturefile::readWord(file, 0x0E) * 16 + 512);
}

void setLong(std::vector<uint8_t>& file, size_t field, uint32_t value) {
    picturefile::writeLong(file, MzHeaderBytes + field, value);
}

void truncateTo(std::vector<uint8_t>& file, size_t size) {
    file.resize(size);
    setLong(file, LengthField, static_cast<uint32_t>(size - MzHeaderBytes));
    picturefile::writeWord(file, 2, static_cast<uint16_t>(size % 512));  // bytes in the last page
    picturefile::writeWord(file, 4, static_cast<uint16_t>((size + 511) / 512));  // pages
}


std::vector<BadCase> badCases() {
    std::vector<BadCase> cases;
    for (auto [field, fieldName] : {std::pair{WidthField, "width"}, {HeightField, "height"},
                                   {BytesPerLineField, "bytesPerLine"}}) {
        for (uint16_t value : {0x0000, 0x8000, 0xFFFF, 0x7FFF}) {
            for (int bits : {1, 4, 8}) {
                for (Compression c : {Compression::raw, Compression::runLength}) {
                    cases.push_back({fieldName, bits, c, [field, value](std::vector<uint8_t>& f) {
                                         setField(f, field, value);
                                     }});
                }
            }
        }
    }
    for (uint16_t bits : {0, 5, 7, 0xFFFF, 0x8000, 16}) {
        for (Compression c : {Compression::raw, Compression::runLength}) {
            cases.push_back({"bitsPerPixel", 8, c, [bits](std::vector<uint8_t>& f) {
                                 setField(f, BitsField, bits);
                             }});
        }
    }
    cases.push_back({"compression 0xFFFF", 8, Compression::runLength,
                     [](std::vector<uint8_t>& f) { setField(f, CompressionField, 0xFFFF); }});
    // Run codes of count 0 everywhere.
    for (int bits : {1, 4, 8}) {
        cases.push_back({"zero runs", bits, Compression::runLength, [](std::vector<uint8_t>& f) {
                             for (size_t i = pixelDataStart(f); i < f.size(); ++i) f[i] = 0xC0;
                         }});
    }
    // Pixel data that stops short, at several points, down to none at all.
    for (int bits : {1, 4, 8}) {
        for (Compression c : {Compression::raw, Compression::runLength}) {
            for (int keep : {0, 1, 77, 1000}) {
                cases.push_back({"truncated", bits, c, [keep](std::vector<uint8_t>& f) {
                                     truncateTo(f, pixelDataStart(f) + keep);
                                 }});
            }
            // The file ends inside the stack area: no pixel data begins at all.
            cases.push_back({"ends in stack", bits, c, [](std::vector<uint8_t>& f) {
                                 truncateTo(f, pixelDataStart(f) - 100);
                             }});
        }
    }
    return cases;
}

}  // namespace badcases
