// How far the viewer reads its image: the length the header gives, but
// never past the end of the program's memory block (the PSP's word at 2),
// whatever the header says.
#include <gtest/gtest.h>

#include <vector>

#include "fake_platform.h"
#include "picture/picture.h"

namespace {

struct BoundsCase {
    const char* name;
    uint32_t imageBytes;     // what the image's length says (the fake's image)
    uint16_t blockEndAfter;  // the block's end, in paragraphs from the image's segment
    uint32_t readable;       // bytes the viewer may read from image offset 0
};

class ImageBounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(ImageBounds, StopAtTheLengthOrTheBlocksEnd) {
    const BoundsCase& c = GetParam();
    Platform pc;
    Viewer v{pc};
    pc.setImage(std::vector<uint8_t>(c.imageBytes, 0x5A));
    pc.pokeWord(pc.pspAt, 0x02, static_cast<uint16_t>(pc.imageAt + c.blockEndAfter));
    locatePixelData(v);
    EXPECT_EQ(imageBytesFrom(v, 0), c.readable);
    EXPECT_EQ(imageBytesFrom(v, c.readable), 0u);
    if (c.readable > 0) EXPECT_EQ(imageBytesFrom(v, c.readable - 1), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageBounds,
    testing::Values(BoundsCase{"lengthInsideTheBlock", 0x1234, 0x200, 0x1234},
                    BoundsCase{"lengthPastTheBlock", 0x3000, 0x200, 0x2000},
                    BoundsCase{"lengthAtTheBlocksEnd", 0x2000, 0x200, 0x2000},
                    // A block end below the image (a PSP word no DOS leaves) allows nothing.
                    BoundsCase{"blockEndBelowTheImage", 0x1000, 0xFFF0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
