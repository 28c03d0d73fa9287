/*
 * Codes rows into runs and literals, and reads them back from a position that carries on from row
 * to row.
 */
#include "picturefile/run_length.h"

#include <algorithm>

namespace picturefile {
namespace {

constexpr uint8_t RunMarker = 0xC0;
constexpr std::size_t LongestRun = 63;

std::size_t runLengthAt(std::span<const uint8_t> row, std::size_t at) {
    std::size_t n = 1;
    while (at + n < row.size() && n < LongestRun && row[at + n] == row[at]) ++n;
    return n;
}

}  // namespace

void encodeRunLengthRow(std::span<const uint8_t> row, std::vector<uint8_t>& out) {
    for (std::size_t at = 0; at < row.size();) {
        uint8_t value = row[at];
        std::size_t n = runLengthAt(row, at);
        // Three bytes of 10h become C3h 10h, and 70 equal bytes become two runs, of 63 and 7. A
        // lone C5h needs a run, since by itself it would read as a run code.
        if (n == 1 && value < RunMarker) {
            out.push_back(value);
        } else {
            out.push_back(static_cast<uint8_t>(RunMarker | n));
            out.push_back(value);
        }
        at += n;
    }
}

uint8_t PixelDataReader::takeByte() {
    // The position advances even past the end, so that bytesUsed can subtract the missing bytes
    // from it.
    std::size_t at = position_++;
    if (at < data_.size()) return data_[at];
    ++missing_;
    return 0;
}

void PixelDataReader::readRawRow(std::span<uint8_t> row) {
    for (uint8_t& b : row) b = takeByte();
}

void PixelDataReader::readRunLengthRow(std::span<uint8_t> row) {
    std::size_t produced = 0;
    while (produced < row.size()) {
        if (position_ >= data_.size()) {
            // Past the end only zero literals would follow.
            missing_ += row.size() - produced;
            position_ += row.size() - produced;
            std::fill(row.begin() + produced, row.end(), uint8_t{0});
            return;
        }
        uint8_t code = takeByte();
        std::size_t count = 1;
        uint8_t value = code;
        if ((code & RunMarker) == RunMarker) {
            count = code & 0x3F;
            // If the code was the last byte, this gives 0 and counts one byte missing.
            value = takeByte();
        }
        // With 10 bytes of the row left, a run of 63 writes 10, and the next row starts at a new
        // code.
        std::size_t n = std::min(count, row.size() - produced);
        std::fill_n(row.begin() + produced, n, value);
        produced += n;
    }
}

}  // namespace picturefile
