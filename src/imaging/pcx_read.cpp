// PCX pictures of 1, 2, 4 or 8 bits in one plane, 1 bit in 2 to 4 planes,
// and 24-bit colour as three 8-bit planes. The doubtful cases are decided in
// README.md (inputs): header palettes by version, 1-bit colours, runs that
// continue across line and plane ends, data that ends early (refused).
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "imaging/decoders.h"

namespace imaging {
namespace {

constexpr std::size_t HeaderBytes = 128;
// 769 bytes, counted back from the end of the file to find the marker.
constexpr std::size_t EndPaletteBytes = 1 + 256 * 3;  // the 0Ch marker, then the colours
constexpr uint8_t EndPaletteMarker = 0x0C;

// The palette a version 3 file ("no palette information") is shown with.
constexpr std::array<PngColour, 16> EgaPalette{{
    {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170}, {170, 85, 0}, {170, 170, 170},
    {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255}, {255, 85, 85}, {255, 85, 255}, {255, 255, 85},
    {255, 255, 255},
}};


// The header fields the decoder needs. Once parseHeader has returned it, the layout is one of
// those listed there and each line is long enough for its pixels; the code below relies on both.
struct Header {
    int version = 0;
    bool runLength = false;
    int bits = 0;
    int planes = 0;
    int bytesPerLine = 0;
    int width = 0;
    int height = 0;
    bool rgb() const { return bits == 8 && planes == 3; }
    // Bits per pixel over all planes: 1 to 4 or 8 for palette pictures, 24 for colour. Among the
    // layouts taken, 8 occurs only as 8 bits in one plane.
    int indexBits() const { return bits * planes; }
};

// Probing and reading both start here, so they refuse the same headers. The length is checked
// first, which lets the fixed offsets below be read without further tests.
Header parseHeader(const std::filesystem::path& path, std::span<const uint8_t> b) {
    if (b.size() < HeaderBytes) refuse(path, "PCX header cut short (" + std::to_string(b.size()) + " bytes)");
    Header h;
    h.version = b[1];
    if (b[0] != 0x0A || (h.version != 0 && h.version != 2 && h.version != 3 && h.version != 4 && h.version != 5) ||
        b[2] > 1)
        refuse(path, "bad PCX header: not a PCX file of a known version");
    h.runLength = b[2] == 1;
    h.bits = b[3];
    h.planes = b[65];
    h.bytesPerLine = base::readWord(b, 66);
    int xmin = base::readWord(b, 4), ymin = base::readWord(b, 6), xmax = base::readWord(b, 8), ymax = base::readWord(b, 10);
    if (xmax < xmin || ymax < ymin) refuse(path, "bad PCX header: its window ends before it starts");
    // The window's corners are both inclusive: 0 to 319 is 320 pixels. The check above therefore
    // leaves at least one pixel each way.
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    bool known = (h.bits == 1 && h.planes >= 1 && h.planes <= 4) || (h.planes == 1 && (h.bits == 2 || h.bits == 4 || h.bits == 8)) ||
                 h.rgb();
    // These layouts would fail the `known` test as well; they are caught first to give a message
    // that explains them.
    if ((h.bits == 24 || h.bits == 32) && h.planes == 1)
        refuse(path, "malformed PCX: " + std::to_string(h.bits) +
                         " bits in one plane (24-bit PCX has three planes of 8 bits)");
    if (!known)
        refuse(path, "PCX of " + std::to_string(h.bits) + " bits in " + std::to_string(h.planes) +
                         " planes is not a layout selfshow reads");
    // Keeps the pixel loops inside their line: 640 pixels of 1 bit need 80 bytes. Longer lines are
    // accepted, and the bytes past the last pixel are ignored. It counts one plane, as each plane
    // has its own line.
    if (static_cast<long long>(h.bytesPerLine) * 8 < static_cast<long long>(h.width) * h.bits)
        refuse(path, "bad PCX header: " + std::to_string(h.bytesPerLine) + " bytes a line cannot hold " +
                         std::to_string(h.width) + " pixels");
    refuseTooLarge(path, h.width, h.height);
    return h;
}

bool hasEndPalette(std::span<const uint8_t> b) {
    // The minimum size, 897 bytes, keeps the palette from overlapping the header, so readPcx can
    // subtract both from the file's length without going below zero.
    return b.size() >= HeaderBytes + EndPaletteBytes && b[b.size() - EndPaletteBytes] == EndPaletteMarker;
}

// Returns as many colours as the pixel's bits can number, 256 for 8 bits and 2 to 16 below that,
// so no index readPcx builds can fall outside the palette. It is not called for 24-bit pictures.
std::vector<PngColour> palette(const Header& h, std::span<const uint8_t> b) {
    std::vector<PngColour> colours;
    if (h.indexBits() == 8) {
        if (hasEndPalette(b)) {
            const uint8_t* p = b.data() + b.size() - EndPaletteBytes + 1;
            for (int i = 0; i < 256; ++i) colours.push_back({p[3 * i], p[3 * i + 1], p[3 * i + 2]});
        } else {
            // Without a palette at the end, the indexes are shown as greys, 0 black to 255 white.
            for (int i = 0; i < 256; ++i) colours.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
        }
        return colours;
    }
    std::size_t count = std::size_t{1} << h.indexBits();
    // The header's palette starts at offset 16; sixteen colours end at byte 63, still inside the
    // header.
    for (std::size_t i = 0; i < count; ++i) colours.push_back({b[16 + 3 * i], b[17 + 3 * i], b[18 + 3 * i]});
    if (h.indexBits() == 1) {
        // Two equal colours would show a blank picture, so black and white replace them, as they
        // do for version 3.
        if (h.version == 3 || colours[0] == colours[1]) colours = {{0, 0, 0}, {255, 255, 255}};
    } else if (h.version == 3) {
        colours.assign(EgaPalette.begin(), EgaPalette.begin() + count);
    }
    return colours;
}

// The most bytes `data` can unpack to: a run's two bytes give at most 63.
std::size_t mostUnpacked(const Header& h, std::size_t dataBytes) {
    // Five bytes of run-length data can hold two full runs and one single byte: 2 * 63 + 1 = 127.
    return h.runLength ? dataBytes / 2 * 63 + dataBytes % 2 : dataBytes;
}

[[noreturn]] void refuseShortData(const std::filesystem::path& path) {
    refuse(path, "PCX pixel data ends before the picture is complete");
}

// All lines of all planes, as one stream: a run may go on into the next line.
// Data too short for the lines is refused before they are allocated, so a
// small file whose header asks for gigabytes costs nothing.
std::vector<uint8_t> unpack(const std::filesystem::path& path, const Header& h, std::span<const uint8_t> data) {
    std::size_t lineBytes = static_cast<std::size_t>(h.height) * h.planes * h.bytesPerLine;
    // This is only an upper bound, so data that passes may still run out; the loop below keeps its
    // own checks.
    if (lineBytes > mostUnpacked(h, data.size())) refuseShortData(path);
    std::vector<uint8_t> out(lineBytes);
    std::size_t in = 0, filled = 0;
    while (filled < out.size()) {
        if (in >= data.size()) refuseShortData(path);
        uint8_t byte = data[in++];
        std::size_t count = 1;
        // With both top bits set the byte is a count, its low six bits, and the next byte is the
        // value: C5 07 gives five bytes of 07. A single value of C0 or more therefore needs a run
        // of one, as in C1 E0. A count of zero writes nothing and uses up its two bytes.
        if (h.runLength && (byte & 0xC0) == 0xC0) {
            if (in >= data.size()) refuseShortData(path);
            count = byte & 0x3F;
            byte = data[in++];
        }
        // A run that goes past the last line is cut off there, so `out` is never overfilled.
        for (; count > 0 && filled < out.size(); --count) out[filled++] = byte;
    }
    return out;
}

}  // namespace

ImageInfo probePcx(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    Header h = parseHeader(path, bytes);
    return ImageInfo{h.width, h.height, !h.rgb()};
}

// Unpacks the lines first, then either interleaves three colour planes into `rgb` or gathers the
// bits of the planes into one index per pixel, which fromPalette turns into colours.
SourceImage readPcx(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    Header h = parseHeader(path, bytes);
    // Only 8-bit palette pictures give up their last 769 bytes to a palette; in the other layouts
    // a 0Ch at that place is pixel data.
    std::size_t end = h.indexBits() == 8 && hasEndPalette(bytes) ? bytes.size() - EndPaletteBytes : bytes.size();
    std::vector<uint8_t> lines = unpack(path, h, bytes.subspan(HeaderBytes, end - HeaderBytes));
    std::size_t width = h.width, stride = h.bytesPerLine;
    if (h.rgb()) {
        SourceImage source;
        source.rgb = RgbImage{h.width, h.height, std::vector<uint8_t>(width * h.height * 3)};
        for (int y = 0; y < h.height; ++y)
            for (int plane = 0; plane < 3; ++plane) {
                const uint8_t* line = lines.data() + (std::size_t(y) * 3 + plane) * stride;
                // Starts at the plane's own colour byte in the row's first pixel; steps of 3 then
                // reach the same byte in each pixel.
                uint8_t* pixel = source.rgb.rgb.data() + std::size_t(y) * width * 3 + plane;
                for (std::size_t x = 0; x < width; ++x) pixel[3 * x] = line[x];
            }
        return source;
    }
    PaletteImage image;
    image.width = h.width;
    image.height = h.height;
    // PNG has no depth of 3, so three planes are given depth 4, though their palette has 8
    // colours.
    image.bitDepth = h.indexBits() == 3 ? 4 : h.indexBits();
    image.palette = palette(h, bytes);
    // Must start at zero, because each plane adds its bits with an OR.
    image.indices.assign(width * h.height, 0);
    int mask = (1 << h.bits) - 1;
    for (int y = 0; y < h.height; ++y)
        for (int plane = 0; plane < h.planes; ++plane) {
            const uint8_t* line = lines.data() + (std::size_t(y) * h.planes + plane) * stride;
            uint8_t* row = image.indices.data() + std::size_t(y) * width;
            for (std::size_t x = 0; x < width; ++x) {
                std::size_t bit = x * h.bits;
                // Pixels fill a byte from its high bits down. With 2 bits, pixel 5 starts at bit
                // 10: byte 1, shifted right by 8 - 2 - 2 = 4, then masked with 3.
                int value = line[bit / 8] >> (8 - h.bits - bit % 8) & mask;
                // Plane 0 supplies the lowest bit: planes holding 1, 0, 1, 1 make index 1 + 4 + 8
                // = 13. With a single plane the shift is zero.
                row[x] |= static_cast<uint8_t>(value << (plane * h.bits));
            }
        }
    return fromPalette(std::move(image));
}

}  // namespace imaging
