// Which reader takes a file is decided here from its first bytes, never from
// its name: PNG and JPEG go to libvips (vips_decoders.cpp), GIF to giflib,
// BMP and PCX to readers of our own.
#include "imaging/image_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/decoders.h"
#include "imaging/files.h"

namespace imaging {
namespace {

// Enough for each signature sniff compares, the longest being PNG's eight bytes.
constexpr std::size_t SniffBytes = 128;

// The most of an image file selfshow reads: pipes and devices may never end.
constexpr std::size_t LargestImageFile = std::size_t{256} * 1024 * 1024;

[[noreturn]] void refuseLargerThanLargest(const std::filesystem::path& path) {
    refuse(path, "larger than " + std::to_string(LargestImageFile / 1024 / 1024) +
                     " MB, the most selfshow reads of an image file");
}

// The size test comes first, so a file shorter than the signature is a plain mismatch and memcmp
// stays inside the bytes.
bool startsWith(const std::vector<uint8_t>& bytes, std::string_view signature) {
    return bytes.size() >= signature.size() && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

// Tries the signatures in turn and ends in refuse, which throws, so a caller that gets a value has
// one of the five formats. readImageFile calls it for the refusal alone; probe calls it again for
// the answer.
Format sniff(const std::filesystem::path& path, const std::vector<uint8_t>& b) {
    if (startsWith(b, "\x89PNG\r\n\x1a\n")) return Format::png;
    if (startsWith(b, "\xff\xd8\xff")) return Format::jpeg;
    if (startsWith(b, "GIF87a") || startsWith(b, "GIF89a")) return Format::gif;
    if (startsWith(b, "BM")) return Format::bmp;
    // PCX has no text signature, only the byte 0x0A, so the version (0 or 2 to 5) and the encoding
    // (0 or 1) are tested as well, to keep other files that start with 0x0A from passing as PCX.
    if (b.size() >= 3 && b[0] == 0x0A && (b[1] <= 5 && b[1] != 1) && b[2] <= 1) return Format::pcx;
    refuse(path, "not an image selfshow reads: PNG, JPEG, GIF, BMP or PCX expected");
}

// The first byte is widened to uint32_t before its shift, since a byte of 0x80 or more moved up by
// 24 would not fit a signed int. The caller makes sure that at + 3 is inside `b`.
uint32_t bigEndian(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// From the PNG's IHDR, so that a huge claim is refused before libpng sees it.
ImageInfo probePng(const std::filesystem::path& path, const std::vector<uint8_t>& b) {
    // IHDR must be the first chunk: after the 8-byte signature come its length and, at 12, its
    // name. The 26 bytes asked for reach just past the colour type at offset 25, the last byte
    // read below.
    if (b.size() < 26 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        refuse(path, "bad PNG: the file ends inside its header");
    // Held as long long until refuseTooLarge has passed them, because a claimed side such as
    // 4294967295 would not fit the int it is cast to afterwards.
    long long width = bigEndian(b, 16), height = bigEndian(b, 20);
    if (width == 0 || height == 0) refuse(path, "bad PNG: no pixels");
    refuseTooLarge(path, width, height);
    // Colour type 3 is PNG's palette type; readImage uses the flag to choose readPalettePngOver.
    return ImageInfo{int(width), int(height), b[25] == 3};
}

struct Probe {
    Format format;
    ImageInfo info;
};

// Sniffs, then hands the file to the header reader of its format. Both probeImage and readImage go
// through here, so they refuse the same files.
Probe probe(const ImageFile& file) {
    const std::filesystem::path& path = file.name;
    const std::vector<uint8_t>& b = file.bytes;
    Format format = sniff(path, b);
    switch (format) {
    case Format::png: return {format, probePng(path, b)};
    case Format::jpeg: return {format, probeJpeg(file)};
    case Format::gif: return {format, probeGif(path, b)};
    case Format::bmp: return {format, probeBmp(path, b)};
    case Format::pcx: return {format, probePcx(path, b)};
    }
    refuse(path, "not an image selfshow reads");
}

// libpng gives the indexes and palette; libvips the colours with any
// transparency composited, which become the palette's colours.
SourceImage readPalettePngOver(const ImageFile& file, const ImageInfo& info, PngColour background) {
    // Decoded at the picture's own size, so that pixel i here and index i from readPalettePng are
    // the same pixel.
    RgbImage rgb = readPngOrJpeg(file, Format::png, info, info.width, info.height, background);
    PaletteImage image = readPalettePng(file.name, file.bytes);
    // One flag per palette entry. PNG transparency in a palette picture belongs to the entry, so
    // the first pixel that uses an entry gives its composited colour and later ones can be
    // skipped. Entries that no pixel uses keep the colour from the file.
    std::vector<bool> seen(image.palette.size());
    for (std::size_t i = 0; i < image.indices.size(); ++i) {
        uint8_t index = image.indices[i];
        // An index past the end of the palette is passed over, as it has no entry to update.
        if (index >= seen.size() || seen[index]) continue;
        seen[index] = true;
        // If index 5 is first met at pixel 12, entry 5 takes bytes 36, 37 and 38 of the composited
        // pixels.
        image.palette[index] = PngColour{rgb.rgb[3 * i], rgb.rgb[3 * i + 1], rgb.rgb[3 * i + 2]};
    }
    return SourceImage{std::move(rgb), std::move(image)};
}

}  // namespace

// Throws and so never returns; callers rely on that and go straight on to use the values they have
// just checked.
void refuse(const std::filesystem::path& path, const std::string& problem) {
    throw FileError(path.string() + ": " + problem);
}

void refuseTooLarge(const std::filesystem::path& path, long long width, long long height) {
    // Each side alone first: a header's two 32-bit sides overflow a product.
    if (width > MaxPixels || height > MaxPixels || width * height > MaxPixels)
        refuse(path, "claims " + std::to_string(width) + "x" + std::to_string(height) +
                         " pixels, more than selfshow takes (" + std::to_string(MaxPixels / 1'000'000) +
                         " megapixels)");
}

// Looks up each pixel's colour to fill `rgb`, then keeps the palette picture itself in `indexed`.
// Each index must be below the palette's size, as the lookup does not check it.
SourceImage fromPalette(PaletteImage image) {
    SourceImage source;
    source.rgb = RgbImage{image.width, image.height, std::vector<uint8_t>(image.indices.size() * 3)};
    for (std::size_t i = 0; i < image.indices.size(); ++i) {
        const PngColour& c = image.palette[image.indices[i]];
        source.rgb.rgb[3 * i] = c.red;
        source.rgb.rgb[3 * i + 1] = c.green;
        source.rgb.rgb[3 * i + 2] = c.blue;
    }
    // Moved only after the loop, which still reads the indexes and the palette.
    source.indexed = std::move(image);
    return source;
}

ImageFile readImageFile(const std::filesystem::path& path) {
    ImageFile file{inputName(path), {}};
    InputFile in(path);
    // When the length is known, an oversized file is refused before a byte of it is read;
    // otherwise the check after reading decides.
    if (in.length() && *in.length() > LargestImageFile) refuseLargerThanLargest(file.name);
    // The first bytes are read and judged before the rest, so a large file of another kind is
    // turned away early.
    in.readTo(SniffBytes);
    if (in.bytes().empty()) refuse(file.name, "empty file");
    sniff(file.name, in.bytes());
    // A pipe or device is read no further than the largest file taken.
    in.readTo(LargestImageFile + 1);
    // Reading was allowed one byte beyond the limit, which tells a file of exactly 268435456
    // bytes, which is taken, from a longer one.
    if (in.bytes().size() > LargestImageFile) refuseLargerThanLargest(file.name);
    file.bytes = in.takeBytes();
    return file;
}

ImageInfo probeImage(const ImageFile& file) { return probe(file).info; }

ImageInfo probeImage(const std::filesystem::path& path) { return probeImage(readImageFile(path)); }

SourceImage readImage(const std::filesystem::path& path, const ReadRequest& request) {
    return readImage(readImageFile(path), request);
}

// Probes first, so the header's refusals come before any decoding, then settles the size and picks
// the reader. PNG and JPEG are given the wanted size and return at once; the other formats decode
// at their own size and are resized at the end.
SourceImage readImage(const ImageFile& file, const ReadRequest& request) {
    const std::filesystem::path& path = file.name;
    Probe p = probe(file);
    // Without a requested size the image's own is used, which makes ownSize true below.
    auto [width, height] = request.size.value_or(std::pair{p.info.width, p.info.height});
    if (width < 1 || height < 1) refuse(path, "cannot be resized to " + std::to_string(width) + "x" + std::to_string(height));
    // The probe judged the size in the file; this judges the requested one, which may be far
    // larger.
    refuseTooLarge(path, width, height);
    // Asking for exactly the image's own size counts as no resizing, so the indexes are kept then
    // too.
    bool ownSize = width == p.info.width && height == p.info.height;
    SourceImage source;
    switch (p.format) {
    case Format::png:
    case Format::jpeg:
        if (ownSize && p.info.indexed) return readPalettePngOver(file, p.info, request.background);
        return SourceImage{readPngOrJpeg(file, p.format, p.info, width, height, request.background), std::nullopt};
    case Format::gif: source = readGif(path, file.bytes, request.background); break;
    case Format::bmp: source = readBmp(path, file.bytes); break;
    case Format::pcx: source = readPcx(path, file.bytes); break;
    }
    if (ownSize) return source;
    // Only the colours are resized, and the indexes are dropped, because they describe the picture
    // at its old size.
    return SourceImage{resized(path, source.rgb, width, height), std::nullopt};
}

}  // namespace imaging
