// The pixel data's byte coding, one line or plane row at a time.
//
//   code byte  11cccccc  a run: the next byte, repeated cccccc (1..63) times
//              anything else (00h..BFh): the byte itself
//
// A run never continues into the next row: what it gives beyond the row's
// end is dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace picturefile {

// Appends the codes of `row` to `out`: runs of up to 63, bytes of C0h and
// above always as a run (a single one as C1h b), never a count of 0.
void encodeRunLengthRow(std::span<const uint8_t> row, std::vector<uint8_t>& out);

// Reads rows from the pixel data in order. Data missing at the end reads as
// zero bytes, so a short file gives a picture whose last rows are colour 0.
class PixelDataReader {
public:
    explicit PixelDataReader(std::span<const uint8_t> data) : data_(data) {}

    void readRawRow(std::span<uint8_t> row);
    // Decodes whole codes until the row is full. A run of count 0 (C0h, which
    // no writer of this format emits) gives nothing.
    void readRunLengthRow(std::span<uint8_t> row);

    // Bytes of the pixel data read so far, and bytes wanted past its end.
    std::size_t bytesUsed() const { return position_ - missing_; }
    std::size_t bytesMissing() const { return missing_; }

private:
    uint8_t takeByte();

    std::span<const uint8_t> data_;
    std::size_t position_ = 0;
    std::size_t missing_ = 0;
};

}  // namespace picturefile
