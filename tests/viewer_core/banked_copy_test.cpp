// Lines of a banked mode that may run past the end of the 64 KB window: what
// is stored where, and when the next bank is mapped, for raw and run-length
// pictures alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/draw.h"
#include "fake_platform.h"
#include "base/little_endian.h"
#include "base/picture_layout.h"

namespace {

using Trace = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t DataOffset = 0x400;
constexpr int RunBytes = 10;

// Line k of the picture: runs of 10 equal bytes, each run its own value, so a
// window end 256 or 1 byte into the line falls inside a run.
Bytes decodedLine(int k, int length) {
    Bytes line;
    for (int i = 0; i < length; ++i) line.push_back(static_cast<uint8_t>(k * 100 + (i / RunBytes) * 3 + 1));
    return line;
}

// The same line coded: one run code per 10 bytes. A row of no bytes still
// takes one code.
Bytes codedLine(int k, int length) {
    if (length == 0) return {0x01};
    Bytes coded;
    Bytes line = decodedLine(k, length);
    for (int i = 0; i < length; i += RunBytes) {
        coded.push_back(0xC0 | RunBytes);
        coded.push_back(line[i]);
    }
    return coded;
}

struct CopyCase {
    const char* name;
    BankedLine first;
    BankedLine second;
    int16_t bytesPerLine;
    Trace expected;
};

struct Coding {
    const char* name;
    bool runLength;
};

class BankedCopy : public testing::TestWithParam<std::tuple<CopyCase, Coding>> {};

// A two-line, 8-bit picture on the VESA mode with 64 KB granularity, the
// window moved through INT 10h: positions are bank numbers.
TEST_P(BankedCopy, StoresSplitAtTheWindowsEnd) {
    const CopyCase& c = std::get<0>(GetParam());
    const bool runLength = std::get<1>(GetParam()).runLength;
    Platform pc;
    Viewer v{pc};

    Bytes image(DataOffset, 0);
    base::writeWord(image, base::WidthField, static_cast<uint16_t>(c.bytesPerLine));
    base::writeWord(image, base::HeightField, 2);
    base::writeWord(image, base::BytesPerLineField, static_cast<uint16_t>(c.bytesPerLine));
    base::writeWord(image, base::BitsPerPixelField, 8);
    base::writeWord(image, base::CompressionField, runLength ? base::RunLengthCompression : 0);
    for (int k = 0; k < 2; ++k) {
        Bytes data = runLength ? codedLine(k, c.bytesPerLine) : decodedLine(k, c.bytesPerLine);
        image.insert(image.end(), data.begin(), data.end());
    }
    pc.setImage(image);

    v.dataOffset = DataOffset;
    v.imageEnd = static_cast<uint32_t>(image.size());
    v.settings.displayType = DisplayVESA;
    v.settings.bankedLines = 0xFF;
    v.geometry = {640, 480, 640, 0xA000};
    v.lineTable.banked[0] = c.first;
    v.lineTable.banked[1] = c.second;

    drawPicture(v);

    EXPECT_EQ(pc.trace(), c.expected);
    int copied = c.bytesPerLine < 640 ? c.bytesPerLine : 640;
    Bytes expectedBytes, storedBytes;
    for (int k = 0; k < 2; ++k) {
        Bytes line = decodedLine(k, copied);
        expectedBytes.insert(expectedBytes.end(), line.begin(), line.end());
    }
    for (const FakeEvent& s : pc.stores()) storedBytes.insert(storedBytes.end(), s.bytes.begin(), s.bytes.end());
    EXPECT_EQ(storedBytes, expectedBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BankedCopy,
    testing::Combine(
        testing::Values(
            CopyCase{"runsPastTheEnd", {0xFF00, 0x1000}, {0x8000, 0x0001}, 640,
                     {"vbe 4F05 0000", "store A000:FF00 +256", "vbe 4F05 0001", "store A000:0000 +384",
                      "store A000:8000 +640"}},
            CopyCase{"widerPictureRunsPastTheEnd", {0xFF00, 0x1000}, {0x8000, 0x0001}, 700,
                     {"vbe 4F05 0000", "store A000:FF00 +256", "vbe 4F05 0001", "store A000:0000 +384",
                      "store A000:8000 +640"}},
            CopyCase{"startsAtTheLastByte", {0xFFFF, 0x1000}, {0x8000, 0x0001}, 640,
                     {"vbe 4F05 0000", "store A000:FFFF +1", "vbe 4F05 0001", "store A000:0000 +639",
                      "store A000:8000 +640"}},
            // The next bank is mapped after the last byte, whatever follows;
            // the line after, at the start of that bank, finds it mapped.
            CopyCase{"endsAtTheLastByte", {0xFD80, 0x1000}, {0x8000, 0x0003}, 640,
                     {"vbe 4F05 0000", "store A000:FD80 +640", "vbe 4F05 0001", "vbe 4F05 0003",
                      "store A000:8000 +640"}},
            CopyCase{"endsAtTheLastByteBeforeTheNextLine", {0xFD80, 0x1000}, {0x0000, 0x0001}, 640,
                     {"vbe 4F05 0000", "store A000:FD80 +640", "vbe 4F05 0001", "store A000:0000 +640"}},
            CopyCase{"markedButFits", {0xFD7E, 0x1000}, {0x8000, 0x0001}, 640,
                     {"vbe 4F05 0000", "store A000:FD7E +640", "vbe 4F05 0001", "store A000:8000 +640"}},
            CopyCase{"nothingToCopy", {0xFFFF, 0x1000}, {0x8000, 0x0001}, 0, {"vbe 4F05 0000", "vbe 4F05 0001"}},
            CopyCase{"bank255GoesOnToBank0", {0xFF00, 0x10FF}, {0x8000, 0x0001}, 640,
                     {"vbe 4F05 00FF", "store A000:FF00 +256", "vbe 4F05 0000", "store A000:0000 +384",
                      "vbe 4F05 0001", "store A000:8000 +640"}},
            CopyCase{"unmarked", {0xFC80, 0x0000}, {0x8000, 0x0001}, 640,
                     {"vbe 4F05 0000", "store A000:FC80 +640", "vbe 4F05 0001", "store A000:8000 +640"}}),
        testing::Values(Coding{"raw", false}, Coding{"runLength", true})),
    [](const testing::TestParamInfo<std::tuple<CopyCase, Coding>>& tested) {
        return std::string(std::get<0>(tested.param).name) + "_" + std::get<1>(tested.param).name;
    });

}  // namespace
