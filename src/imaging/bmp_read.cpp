// Windows bitmaps of 1, 4 or 8 bits with a palette, or 24 and 32 bits,
// uncompressed (BI_RGB). Run-length and bit-field bitmaps, and the old OS/2
// header, are refused by name.
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "imaging/decoders.h"

namespace imaging {
namespace {

constexpr std::size_t FileHeaderBytes = 14;

struct Header {
    long long width = 0;
    long long height = 0;
    bool topDown = false;
    int bits = 0;
    std::size_t paletteAt = 0;
    std::size_t colours = 0;
    std::size_t pixelsAt = 0;
};

Header parseHeader(const std::filesystem::path& path, std::span<const uint8_t> b) {
    if (b.size() < FileHeaderBytes + 4) refuse(path, "BMP header cut short");
    uint32_t infoBytes = base::readLong(b, 14);
    if (infoBytes == 12) refuse(path, "OS/2 bitmaps are not read; save it as a Windows BMP");
    if (infoBytes < 40)
        refuse(path, "bad BMP header: an information header of " + std::to_string(infoBytes) +
                         " bytes (40 or more expected)");
    if (b.size() < FileHeaderBytes + 40) refuse(path, "BMP header cut short");
    Header h;
    h.width = static_cast<int32_t>(base::readLong(b, 18));
    h.height = static_cast<int32_t>(base::readLong(b, 22));
    h.topDown = h.height < 0;
    if (h.topDown) h.height = -h.height;
    h.bits = base::readWord(b, 28);
    uint32_t compression = base::readLong(b, 30);
    if (h.width <= 0 || h.height <= 0) refuse(path, "bad BMP header: no pixels");
    if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 24 && h.bits != 32)
        refuse(path, "BMP of " + std::to_string(h.bits) + " bits a pixel is not read (1, 4, 8, 24 or 32)");
    if (compression != 0)
        refuse(path, "compressed or bit-field BMP (compression " + std::to_string(compression) +
                         ") is not read; only uncompressed BI_RGB");
    refuseTooLarge(path, h.width, h.height);
    h.paletteAt = FileHeaderBytes + infoBytes;
    if (h.bits <= 8) {
        uint32_t used = base::readLong(b, 46);
        h.colours = used == 0 || used > (1u << h.bits) ? std::size_t{1} << h.bits : used;
    }
    h.pixelsAt = base::readLong(b, 10);
    return h;
}

}  // namespace

ImageInfo probeBmp(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    Header h = parseHeader(path, bytes);
    return ImageInfo{int(h.width), int(h.height), h.bits <= 8};
}

SourceImage readBmp(const std::filesystem::path& path, std::span<const uint8_t> b) {
    Header h = parseHeader(path, b);
    std::size_t width = h.width, height = h.height;
    std::size_t stride = (width * h.bits + 31) / 32 * 4;
    if (h.paletteAt + h.colours * 4 > b.size() || h.pixelsAt > b.size() || stride * height > b.size() - h.pixelsAt)
        refuse(path, "BMP pixel data ends before the picture is complete");
    auto line = [&](std::size_t y) { return b.data() + h.pixelsAt + (h.topDown ? y : height - 1 - y) * stride; };
    if (h.bits > 8) {
        SourceImage source;
        source.rgb = RgbImage{int(width), int(height), std::vector<uint8_t>(width * height * 3)};
        std::size_t step = h.bits / 8;
        for (std::size_t y = 0; y < height; ++y) {
            const uint8_t* in = line(y);
            uint8_t* out = source.rgb.rgb.data() + y * width * 3;
            for (std::size_t x = 0; x < width; ++x, in += step, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
        return source;
    }
    PaletteImage image;
    image.width = int(width);
    image.height = int(height);
    image.bitDepth = h.bits;
    for (std::size_t i = 0; i < h.colours; ++i) {
        const uint8_t* p = b.data() + h.paletteAt + 4 * i;
        image.palette.push_back({p[2], p[1], p[0]});
    }
    image.indices.resize(width * height);
    int mask = (1 << h.bits) - 1;
    for (std::size_t y = 0; y < height; ++y) {
        const uint8_t* in = line(y);
        for (std::size_t x = 0; x < width; ++x) {
            std::size_t bit = x * h.bits;
            int index = in[bit / 8] >> (8 - h.bits - bit % 8) & mask;
            if (std::size_t(index) >= h.colours)
                refuse(path, "BMP pixel of colour " + std::to_string(index) + " beyond its palette of " +
                                 std::to_string(h.colours));
            image.indices[y * width + x] = uint8_t(index);
        }
    }
    return fromPalette(std::move(image));
}

}  // namespace imaging
