// How far the viewer reads its image: to the end of the program's memory
// block (the PSP's word at 2), whatever the image's length or the picture
// header's length field says.
#include <gtest/gtest.h>

#include <vector>

#include "base/little_endian.h"
#include "base/picture_layout.h"
#include "draw/draw.h"
#include "fake_platform.h"
#include "picture/picture.h"

namespace {

struct BoundsCase {
    const char* name;
    uint32_t imageBytes;     // bytes loaded (the fake's image)
    uint32_t headerLong;     // the picture header's first field, at image offset 3
    uint16_t blockEndAfter;  // the block's end, in paragraphs from the image's segment
    uint32_t readable;       // bytes the viewer may read from image offset 0
};

class ImageBounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(ImageBounds, StopAtTheBlocksEnd) {
    const BoundsCase& c = GetParam();
    Platform pc;
    Viewer v{pc};
    std::vector<uint8_t> image(c.imageBytes, 0x5A);
    for (int i = 0; i < 4; ++i) image[3 + i] = static_cast<uint8_t>(c.headerLong >> 8 * i);
    pc.setImage(image);
    pc.pokeWord(pc.pspAt, 0x02, static_cast<uint16_t>(pc.imageAt + c.blockEndAfter));
    locatePixelData(v);
    EXPECT_EQ(imageBytesFrom(v, 0), c.readable);
    EXPECT_EQ(imageBytesFrom(v, c.readable), 0u);
    if (c.readable > 0) {
        EXPECT_EQ(imageBytesFrom(v, c.readable - 1), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageBounds,
    testing::Values(BoundsCase{"blockPastTheImage", 0x1234, 0x1234, 0x200, 0x2000},
                    BoundsCase{"blockInsideTheImage", 0x3000, 0x3000, 0x200, 0x2000},
                    BoundsCase{"headerLongZero", 0x1234, 0, 0x200, 0x2000},
                    BoundsCase{"headerLongShort", 0x1234, 0x100, 0x200, 0x2000},
                    BoundsCase{"headerLongHuge", 0x1234, 0xFFFFFFFF, 0x200, 0x2000},
                    // A block end below the image (a PSP word no DOS leaves) allows nothing.
                    BoundsCase{"blockEndBelowTheImage", 0x1000, 0x1000, 0xFFF0, 0}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A run-length row that starts past the end of the readable block reads as its zeros, one
// literal a byte, as the same row decoded from zeros in the image does,
// though a header may make it 32767 bytes long.
struct PastTheEnd {
    std::vector<FakeEvent> stores;
    uint32_t sourceAdvance;
};

PastTheEnd decodeRowAt(uint32_t imageBytes, int16_t rowLength, int16_t copyLength) {
    constexpr uint32_t RowStart = 0x400;
    Platform pc;
    Viewer v{pc};
    std::vector<uint8_t> image(imageBytes, 0);
    base::writeWord(image, base::CompressionField, base::RunLengthCompression);
    pc.setImage(image);
    v.imageEnd = imageBytes;
    v.geometry = {640, 480, 640, 0xA000};
    v.drawing.rowLength = rowLength;
    v.drawing.copyLength = copyLength;
    v.drawing.sourceAdvance = 0;
    startReadingAt(v, RowStart);
    decodeRunLengthLine(v, 0x100);
    return {pc.stores(), v.drawing.sourceAdvance};
}

TEST(RunLengthRows, PastTheImagesEndAreTheirZeros) {
    for (auto [rowLength, copyLength] : {std::pair<int16_t, int16_t>{32767, 640}, {300, 300}, {1, 1}, {0, 0}}) {
        SCOPED_TRACE(rowLength);
        PastTheEnd past = decodeRowAt(0x400, rowLength, copyLength);
        PastTheEnd zeros = decodeRowAt(0x400 + 32768, rowLength, copyLength);
        EXPECT_EQ(past.sourceAdvance, rowLength > 0 ? rowLength : 1);
        EXPECT_EQ(past.sourceAdvance, zeros.sourceAdvance);
        ASSERT_EQ(past.stores.size(), zeros.stores.size());
        for (size_t i = 0; i < past.stores.size(); ++i) EXPECT_EQ(past.stores[i].bytes, zeros.stores[i].bytes);
        size_t stored = 0;
        for (const FakeEvent& e : past.stores) stored += e.bytes.size();
        EXPECT_EQ(stored, static_cast<size_t>(copyLength));
    }
}

}  // namespace
