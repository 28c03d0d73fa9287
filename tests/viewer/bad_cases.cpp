#include "bad_cases.h"

#include "base/little_endian.h"

namespace badcases {

using picturefile::Compression;

void setField(std::vector<uint8_t>& file, size_t field, uint16_t value) {
    base::writeWord(file, MzHeaderBytes + field, value);
}

uint32_t pixelDataStart(const std::vector<uint8_t>& file) {
    return static_cast<uint32_t>(MzHeaderBytes + mz::readMzHeader(file).stackSegment * 16 + base::StackAreaBytes);
}

void setLong(std::vector<uint8_t>& file, size_t field, uint32_t value) {
    base::writeLong(file, MzHeaderBytes + field, value);
}

void endBlockAtImage(std::vector<uint8_t>& file) {
    file.resize(MzHeaderBytes + (file.size() - MzHeaderBytes + 15) / 16 * 16);
    uint16_t lastPage = static_cast<uint16_t>(file.size() % 512);
    uint16_t pages = static_cast<uint16_t>((file.size() + 511) / 512);
    for (auto [at, value] : {std::pair<size_t, uint16_t>{2, lastPage}, {4, pages}, {0x0A, 0}, {0x0C, 0}}) {
        file[at] = static_cast<uint8_t>(value);
        file[at + 1] = static_cast<uint8_t>(value >> 8);
    }
}

void truncateTo(std::vector<uint8_t>& file, size_t size) {
    file.resize(size);
    endBlockAtImage(file);
}

std::vector<BadCase> badCases() {
    std::vector<BadCase> cases;
    for (auto [field, fieldName] : {std::pair{WidthField, "width"}, {HeightField, "height"},
                                   {BytesPerLineField, "bytesPerLine"}}) {
        for (uint16_t value : std::initializer_list<uint16_t>{0x0000, 0x8000, 0xFFFF, 0x7FFF}) {
            for (int bits : {1, 4, 8}) {
                for (Compression c : {Compression::raw, Compression::runLength}) {
                    cases.push_back({fieldName, bits, c, [field, value](std::vector<uint8_t>& f) {
                                         setField(f, field, value);
                                     }});
                }
            }
        }
    }
    for (uint16_t bits : std::initializer_list<uint16_t>{0, 5, 7, 0xFFFF, 0x8000, 16}) {
        for (Compression c : {Compression::raw, Compression::runLength}) {
            cases.push_back({"bitsPerPixel", 8, c, [bits](std::vector<uint8_t>& f) {
                                 setField(f, BitsPerPixelField, bits);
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
