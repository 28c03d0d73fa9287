#include <gtest/gtest.h>

#include "picturefile/format_error.h"
#include "mz/mz_header.h"
#include "picturefile/writer.h"

using namespace picturefile;

namespace {

struct SizeCase {
    uint32_t fileSize;
    uint16_t bytesInLastPage;
    uint16_t pages;
};

class MzSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(MzSizes, FollowThePageRule) {
    const SizeCase& c = GetParam();
    mz::MzHeader mz = mzHeaderFor(c.fileSize, 0x276);
    EXPECT_EQ(mz.bytesInLastPage, c.bytesInLastPage);
    EXPECT_EQ(mz.pages, c.pages);
    EXPECT_EQ(mz.describedFileSize(), c.fileSize);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MzSizes, testing::Values(
    SizeCase{317856, 416, 621},  // 640 x 480 x 8 raw behind a 10592-byte viewer
    SizeCase{512, 0, 1},         // a full last page counts as 0
    SizeCase{1024, 0, 2},
    SizeCase{513, 1, 2},
    SizeCase{1000, 488, 2}));

TEST(MzHeader, OurFieldsAndTheirOffsets) {
    mz::MzHeader mz = mzHeaderFor(317856, 0x0276);
    std::array<uint8_t, mz::MzHeaderBytes> bytes;
    bytes.fill(0xAA);
    mz::storeMzHeader(mz, bytes);
    const std::array<uint8_t, 28> expected = {
        'M', 'Z', 0xA0, 0x01, 0x6D, 0x02, 0x00, 0x00,  // last page 416, 621 pages, no relocations
        0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF,            // 4 paragraphs, min 0, max FFFFh
        0x76, 0x02, 0x00, 0x02, 0x00, 0x00,            // SS 0276h, SP 0200h, checksum
        0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00  // IP 0, CS 0, table at 40h, overlay 0
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(bytes[i], expected[i]) << "offset " << i;
    for (std::size_t i = expected.size(); i < mz::MzHeaderBytes; ++i) EXPECT_EQ(bytes[i], 0) << "offset " << i;
}

TEST(MzHeader, ReadsBackWhatIsStored) {
    mz::MzHeader mz = mzHeaderFor(5000, 0x1234);
    std::vector<uint8_t> file(5000);
    mz::storeMzHeader(mz, std::span<uint8_t, mz::MzHeaderBytes>(file.data(), mz::MzHeaderBytes));
    mz::MzHeader back = mz::readMzHeader(file);
    EXPECT_EQ(back.stackSegment, 0x1234);
    EXPECT_EQ(back.stackPointer, 0x200);
    EXPECT_EQ(back.imageStart(), 64u);
    EXPECT_EQ(back.imageEnd(), 5000u);
    EXPECT_EQ(back.maxExtraParagraphs, 0xFFFF);
}

// A last page holds 1 to 511 bytes, 0 meaning a full one: 512 and above are
// refused, 511 and below are read, the described size following the page rule.
struct LastPageCase {
    uint16_t bytesInLastPage;
    uint32_t describedSize;  // 0: refused
};

class MzLastPage : public testing::TestWithParam<LastPageCase> {};

TEST_P(MzLastPage, HoldsAtMost511Bytes) {
    const LastPageCase& c = GetParam();
    std::vector<uint8_t> file(1024);
    mz::MzHeader mz = mzHeaderFor(1024, 0x10);
    mz.bytesInLastPage = c.bytesInLastPage;
    mz::storeMzHeader(mz, std::span<uint8_t, mz::MzHeaderBytes>(file.data(), mz::MzHeaderBytes));
    if (c.describedSize == 0) {
        try {
            mz::readMzHeader(file);
            ADD_FAILURE() << "bytes in the last page " << c.bytesInLastPage << " read";
        } catch (const mz::HeaderError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "MZ header: bytes in the last page is " + std::to_string(c.bytesInLastPage) + ", above 511");
        }
    } else {
        EXPECT_EQ(mz::readMzHeader(file).describedFileSize(), c.describedSize);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, MzLastPage, testing::Values(
    LastPageCase{0, 1024},  // two full pages
    LastPageCase{1, 513},
    LastPageCase{510, 1022},
    LastPageCase{511, 1023},
    LastPageCase{512, 0},
    LastPageCase{513, 0},
    LastPageCase{0xFFFF, 0}
), [](const auto& tested) { return "Last" + std::to_string(tested.param.bytesInLastPage); });

TEST(MzHeader, BytesBehindTheDescribedSizeAreNotPartOfTheImage) {
    std::vector<uint8_t> file(3000);
    mz::storeMzHeader(mzHeaderFor(2000, 0x10), std::span<uint8_t, mz::MzHeaderBytes>(file.data(), mz::MzHeaderBytes));
    EXPECT_EQ(mz::readMzHeader(file).imageEnd(), 2000u);
}

}  // namespace
