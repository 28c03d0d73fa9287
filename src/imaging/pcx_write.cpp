/*
 * Builds a whole PCX file in memory and hands it over in one write. The 128-byte header comes
 * first, then each row, padded and run-length coded, then the palette, which has to be last
 * because readers find it by counting back from the end of the file.
 */
#include "imaging/pcx_write.h"

#include <array>
#include <vector>

#include "base/little_endian.h"
#include "imaging/files.h"

namespace imaging {
namespace {

// One line at a time: runs never cross a line end, which every reader takes.
void encodeLine(std::vector<uint8_t>& out, const uint8_t* line, std::size_t length) {
    // A run stops at 63, the most six bits can count: 100 equal bytes become FF v E5 v, that is 63
    // and then 37.
    for (std::size_t x = 0; x < length;) {
        std::size_t run = 1;
        while (x + run < length && run < 63 && line[x + run] == line[x]) ++run;
        // A lone byte of C0 or more also gets a count, C1, or a reader would take it for a count
        // itself.
        if (run > 1 || (line[x] & 0xC0) == 0xC0) out.push_back(uint8_t(0xC0 | run));
        out.push_back(line[x]);
        x += run;
    }
}

}  // namespace

void writePcx(const std::filesystem::path& path, const PaletteImage& image) {
    // Lines of an even number of bytes, as the format asks.
    std::size_t bytesPerLine = (std::size_t(image.width) + 1) & ~std::size_t{1};
    std::vector<uint8_t> out(128, 0);
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // The window's last column and row are inclusive, hence the 1 taken off; its first ones stay
    // at the header's zeros.
    base::writeWord(out, 8, static_cast<uint16_t>(image.width - 1));
    base::writeWord(out, 10, static_cast<uint16_t>(image.height - 1));
    base::writeWord(out, 12, 72);
    base::writeWord(out, 14, 72);
    for (std::size_t i = 0; i < 16 && i < image.palette.size(); ++i) {
        out[16 + 3 * i] = image.palette[i].red;
        out[17 + 3 * i] = image.palette[i].green;
        out[18 + 3 * i] = image.palette[i].blue;
    }
    out[65] = 1;
    base::writeWord(out, 66, static_cast<uint16_t>(bytesPerLine));
    base::writeWord(out, 68, 1);  // colour, not grey
    // Rows overwrite only the first image.width bytes, so the padding byte of an odd width stays
    // zero: 321 pixels make lines of 322 bytes.
    std::vector<uint8_t> line(bytesPerLine, 0);
    for (int y = 0; y < image.height; ++y) {
        std::copy_n(image.indices.begin() + std::ptrdiff_t(y) * image.width, image.width, line.begin());
        encodeLine(out, line.data(), line.size());
    }
    // The marker and all 256 colours are written even for a small palette, since a reader looks
    // for the marker exactly 769 bytes from the end.
    out.push_back(0x0C);
    for (std::size_t i = 0; i < 256; ++i) {
        PngColour c = i < image.palette.size() ? image.palette[i] : PngColour{};
        out.insert(out.end(), {c.red, c.green, c.blue});
    }
    writeFileWhole(path, out);
}

}  // namespace imaging
