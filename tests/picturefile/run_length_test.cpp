#include <gtest/gtest.h>

#include <random>

#include "picturefile/run_length.h"

using picturefile::encodeRunLengthRow;
using picturefile::PixelDataReader;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes decodeRows(const Bytes& codes, std::size_t rowBytes, int rows, PixelDataReader* seen = nullptr) {
    PixelDataReader reader(codes);
    Bytes out(rowBytes * rows);
    for (int r = 0; r < rows; ++r)
        reader.readRunLengthRow(std::span<uint8_t>(out).subspan(r * rowBytes, rowBytes));
    if (seen) *seen = reader;
    return out;
}

struct DecodeCase {
    const char* name;
    Bytes codes;
    std::size_t rowBytes;
    int rows;
    Bytes decoded;
};

class RunLengthDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(RunLengthDecode, GivesTheRowBytes) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(decodeRows(c.codes, c.rowBytes, c.rows), c.decoded);
}

INSTANTIATE_TEST_SUITE_P(Codes, RunLengthDecode, testing::Values(
    DecodeCase{"RunOfThree", {0xC3, 0x41}, 3, 1, {0x41, 0x41, 0x41}},
    DecodeCase{"Literal", {0x41}, 1, 1, {0x41}},
    DecodeCase{"SingleHighByteAsRun", {0xC1, 0xC5}, 1, 1, {0xC5}},
    DecodeCase{"BFhIsLiteral", {0xBF}, 1, 1, {0xBF}},
    DecodeCase{"RunThenLiteral", {0xC3, 0x41, 0x07}, 4, 1, {0x41, 0x41, 0x41, 0x07}},
    // C5h 07h with 2 bytes left in the row: 3 copies dropped, the next row
    // starts with the byte after 07h.
    DecodeCase{"RunDoesNotContinueIntoNextRow", {0x01, 0x02, 0xC5, 0x07, 0x09, 0x0A, 0x0B, 0x0C}, 4, 2,
               {0x01, 0x02, 0x07, 0x07, 0x09, 0x0A, 0x0B, 0x0C}},
    DecodeCase{"CountZeroGivesNothing", {0xC0, 0x55, 0x01, 0x02}, 2, 1, {0x01, 0x02}},
    DecodeCase{"LongestRun", {0xFF, 0x00}, 63, 1, Bytes(63, 0x00)}
), [](const auto& tested) { return std::string(tested.param.name); });

TEST(RunLengthDecode, MissingDataReadsAsZeroAndIsCounted) {
    PixelDataReader reader(Bytes{});
    Bytes decoded = decodeRows({0xC2, 0x33}, 5, 2, &reader);
    EXPECT_EQ(decoded, (Bytes{0x33, 0x33, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(reader.bytesUsed(), 2u);
    EXPECT_EQ(reader.bytesMissing(), 8u);
}

TEST(RunLengthDecode, RunWhoseValueIsMissingGivesZeros) {
    EXPECT_EQ(decodeRows({0xC4}, 4, 1), Bytes(4, 0));
}

struct EncodeCase {
    const char* name;
    Bytes row;
    Bytes codes;
};

class RunLengthEncode : public testing::TestWithParam<EncodeCase> {};

TEST_P(RunLengthEncode, WritesTheCodes) {
    Bytes codes;
    encodeRunLengthRow(GetParam().row, codes);
    EXPECT_EQ(codes, GetParam().codes);
}

Bytes repeated(std::size_t n, uint8_t value) { return Bytes(n, value); }

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(Rows, RunLengthEncode, testing::Values(
    EncodeCase{"LowByteAlone", {0x41}, {0x41}},
    EncodeCase{"HighByteAloneAsRun", {0xC5}, {0xC1, 0xC5}},
    EncodeCase{"C0hAloneAsRun", {0xC0}, {0xC1, 0xC0}},
    EncodeCase{"BFhAlone", {0xBF}, {0xBF}},
    EncodeCase{"PairAsRun", {0x41, 0x41}, {0xC2, 0x41}},
    EncodeCase{"Mixed", {0x01, 0x02, 0x02, 0x02, 0xFF}, {0x01, 0xC3, 0x02, 0xC1, 0xFF}},
    EncodeCase{"RunOf63", repeated(63, 7), {0xFF, 0x07}},
    EncodeCase{"RunOf64SplitsAt63", repeated(64, 7), {0xFF, 0x07, 0x07}},
    EncodeCase{"RunOf127", repeated(127, 0xEE), {0xFF, 0xEE, 0xFF, 0xEE, 0xC1, 0xEE}},
    EncodeCase{"EmptyRow", {}, {}}
), [](const auto& tested) { return std::string(tested.param.name); });

TEST(RunLengthEncode, RandomRowsDecodeBackAndNeverUseCountZero) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        std::size_t length = 1 + random() % 300;
        Bytes row(length);
        // Few distinct values, so runs of every length appear.
        int spread = 1 + trial % 5;
        for (auto& b : row) b = static_cast<uint8_t>(0xBE + random() % spread);
        Bytes codes;
        encodeRunLengthRow(row, codes);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if ((codes[i] & 0xC0) != 0xC0) continue;
            ASSERT_NE(codes[i], 0xC0) << "count 0 at code " << i;
            ++i;  // the value byte
        }
        ASSERT_EQ(decodeRows(codes, length, 1), row);
        Bytes withNext = concat(codes, {0x05});
        PixelDataReader reader(withNext);
        Bytes out(length);
        reader.readRunLengthRow(out);
        ASSERT_EQ(reader.bytesUsed(), codes.size()) << "the row must end exactly at its codes' end";
    }
}

}  // namespace
