// Which reader takes a file is decided here from its first bytes, never from
// its name: PNG and JPEG go to libvips (with every other libvips loader
// blocked), GIF to giflib, BMP and PCX to readers of our own.
#include "imaging/image_input.h"

#include <vips/vips8>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/decoders.h"
#include "imaging/files.h"

namespace imaging {
namespace {

constexpr std::size_t SniffBytes = 128;

// The most of an image file selfshow reads: pipes and devices may never end.
constexpr std::size_t LargestImageFile = std::size_t{256} * 1024 * 1024;

[[noreturn]] void refuseLargerThanLargest(const std::filesystem::path& path) {
    refuse(path, "larger than " + std::to_string(LargestImageFile / 1024 / 1024) +
                     " MB, the most selfshow reads of an image file");
}

enum class Format { png, jpeg, gif, bmp, pcx };

// libvips starts once per process; from then on only its PNG and JPEG
// loaders can run, whatever a file holds. Those are built in, so it is given
// a home without modules: loading its ImageMagick, PDF and HEIF ones would
// cost every make tens of milliseconds and megabytes for nothing.
void startVips() {
    static const bool started = [] {
        setenv("VIPSHOME", "/nonexistent", 1);
        if (VIPS_INIT("selfshow")) throw std::runtime_error("libvips cannot start: " + std::string(vips_error_buffer()));
        vips_operation_block_set("VipsForeignLoad", TRUE);
        vips_operation_block_set("VipsForeignLoadPng", FALSE);
        vips_operation_block_set("VipsForeignLoadJpeg", FALSE);
        vips_cache_set_max(0);  // a file read again may have changed
        // Its warnings, and GLib's about the calls it is given, would reach
        // standard error in GLib's form ahead of selfshow's own message: a
        // file it cannot read fails the read, and that refusal names the file.
        for (const char* domain : {"VIPS", "GLib-GObject", "GLib"})
            g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
                              [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        return true;
    }();
    (void)started;
}

// A libvips error in the user's terms: its first line, without the name of
// the libvips class that raised it ("VipsJpeg: ").
std::string vipsProblem(const std::string& what) {
    std::string text = what.substr(0, what.find('\n'));
    std::size_t colon = text.find(": ");
    if (text.starts_with("Vips") || text.starts_with("vips"))
        text = colon == std::string::npos ? "" : text.substr(colon + 2);
    if (text.starts_with("Premature end of")) return "the file ends early";
    return text.empty() ? "libvips gives no reason" : text;
}

bool startsWith(const std::vector<uint8_t>& bytes, std::string_view signature) {
    return bytes.size() >= signature.size() && std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

Format sniff(const std::filesystem::path& path, const std::vector<uint8_t>& b) {
    if (startsWith(b, "\x89PNG\r\n\x1a\n")) return Format::png;
    if (startsWith(b, "\xff\xd8\xff")) return Format::jpeg;
    if (startsWith(b, "GIF87a") || startsWith(b, "GIF89a")) return Format::gif;
    if (startsWith(b, "BM")) return Format::bmp;
    if (b.size() >= 3 && b[0] == 0x0A && (b[1] <= 5 && b[1] != 1) && b[2] <= 1) return Format::pcx;
    refuse(path, "not an image selfshow reads: PNG, JPEG, GIF, BMP or PCX expected");
}

uint32_t bigEndian(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// From the PNG's IHDR, so that a huge claim is refused before libpng sees it.
ImageInfo probePng(const std::filesystem::path& path, const std::vector<uint8_t>& b) {
    if (b.size() < 26 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        refuse(path, "bad PNG: the file ends inside its header");
    long long width = bigEndian(b, 16), height = bigEndian(b, 20);
    if (width == 0 || height == 0) refuse(path, "bad PNG: no pixels");
    refuseTooLarge(path, width, height);
    return ImageInfo{int(width), int(height), b[25] == 3};
}

// The file's bytes as libvips takes them, without a copy: they outlive
// every image loaded from them here, each decoded before it is returned.
class Blob {
public:
    explicit Blob(const std::vector<uint8_t>& bytes) : blob_(vips_blob_new(nullptr, bytes.data(), bytes.size())) {}
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;
    ~Blob() { vips_area_unref(VIPS_AREA(blob_)); }
    VipsBlob* get() const { return blob_; }

private:
    VipsBlob* blob_;
};

ImageInfo probeJpeg(const ImageFile& file) {
    const std::filesystem::path& path = file.name;
    startVips();
    try {
        // The header only: the pixels, and their errors, come with the read.
        Blob blob(file.bytes);
        vips::VImage image =
            vips::VImage::jpegload_buffer(blob.get(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        bool turned = vips_image_get_orientation_swap(image.get_image());
        int width = turned ? image.height() : image.width();
        int height = turned ? image.width() : image.height();
        refuseTooLarge(path, width, height);
        return ImageInfo{width, height, false};
    } catch (const vips::VError& e) {
        refuse(path, "bad JPEG: " + vipsProblem(e.what()));
    }
}

struct Probe {
    Format format;
    ImageInfo info;
};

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

// 8-bit sRGB at width x height, alpha composited over `background` first
// (which gives what a premultiplied resize then composited would).
RgbImage rgbAt(vips::VImage image, int width, int height, PngColour background) {
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.has_alpha())
        image = image.flatten(vips::VImage::option()->set(
            "background", std::vector<double>{double(background.red), double(background.green), double(background.blue)}));
    if (image.width() != width || image.height() != height)
        image = image.resize(1.0 / (double(image.width()) / width),
                             vips::VImage::option()->set("vscale", 1.0 / (double(image.height()) / height)));
    image = image.cast(VIPS_FORMAT_UCHAR);
    if (image.bands() > 3) image = image.extract_band(0, vips::VImage::option()->set("n", 3));
    RgbImage rgb{image.width(), image.height(), {}};
    std::size_t size = 0;
    void* pixels = image.write_to_memory(&size);
    rgb.rgb.assign(static_cast<uint8_t*>(pixels), static_cast<uint8_t*>(pixels) + size);
    g_free(pixels);
    return rgb;
}

// Errors in the pixels fail the load (libvips would only warn); a JPEG
// shrinks by up to 8 while it is decoded.
RgbImage readWithVips(const ImageFile& file, Format format, const ImageInfo& info, int width, int height,
                      PngColour background) {
    const std::filesystem::path& path = file.name;
    startVips();
    try {
        Blob blob(file.bytes);
        auto options = vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL);
        vips::VImage image;
        if (format == Format::png) {
            image = vips::VImage::pngload_buffer(blob.get(), options->set("fail_on", VIPS_FAIL_ON_WARNING));
        } else {
            int shrink = 1;
            while (shrink < 8 && info.width / (shrink * 2) >= width && info.height / (shrink * 2) >= height) shrink *= 2;
            image = vips::VImage::jpegload_buffer(
                blob.get(), options->set("fail_on", VIPS_FAIL_ON_TRUNCATED)->set("shrink", shrink));
        }
        // Decoded here, whole, so that a decoding error stops the read
        // rather than leaving a warning and grey pixels downstream. libvips
        // may lose the error of a load that failed in one of its threads
        // and hand back black pixels: its error buffer still holds it.
        vips_error_clear();
        image = image.copy_memory();
        if (*vips_error_buffer()) throw vips::VError();
        return rgbAt(image.autorot(), width, height, background);
    } catch (const vips::VError& e) {
        if (format == Format::jpeg) refuse(path, "bad JPEG: " + vipsProblem(e.what()));
        // libvips says no more than "libpng read error", or loses the error
        // altogether: libpng's own reading finds what it was.
        std::string damage = pngDamage(path, file.bytes);
        refuse(path, "bad PNG: " + (damage.empty() ? vipsProblem(e.what()) : damage));
    }
}

RgbImage resized(const std::filesystem::path& path, const RgbImage& in, int width, int height) {
    startVips();
    try {
        vips::VImage image = vips::VImage::new_from_memory(const_cast<uint8_t*>(in.rgb.data()), in.rgb.size(),
                                                           in.width, in.height, 3, VIPS_FORMAT_UCHAR);
        return rgbAt(image, width, height, PngColour{});
    } catch (const vips::VError& e) {
        refuse(path, "cannot resize: " + vipsProblem(e.what()));
    }
}

// libpng gives the indexes and palette; libvips the colours with any
// transparency composited, which become the palette's colours.
SourceImage readPalettePngOver(const ImageFile& file, const ImageInfo& info, PngColour background) {
    RgbImage rgb = readWithVips(file, Format::png, info, info.width, info.height, background);
    PaletteImage image = readPalettePng(file.name, file.bytes);
    std::vector<bool> seen(image.palette.size());
    for (std::size_t i = 0; i < image.indices.size(); ++i) {
        uint8_t index = image.indices[i];
        if (index >= seen.size() || seen[index]) continue;
        seen[index] = true;
        image.palette[index] = PngColour{rgb.rgb[3 * i], rgb.rgb[3 * i + 1], rgb.rgb[3 * i + 2]};
    }
    return SourceImage{std::move(rgb), std::move(image)};
}

}  // namespace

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

SourceImage fromPalette(PaletteImage image) {
    SourceImage source;
    source.rgb = RgbImage{image.width, image.height, std::vector<uint8_t>(image.indices.size() * 3)};
    for (std::size_t i = 0; i < image.indices.size(); ++i) {
        const PngColour& c = image.palette[image.indices[i]];
        source.rgb.rgb[3 * i] = c.red;
        source.rgb.rgb[3 * i + 1] = c.green;
        source.rgb.rgb[3 * i + 2] = c.blue;
    }
    source.indexed = std::move(image);
    return source;
}

ImageFile readImageFile(const std::filesystem::path& path) {
    ImageFile file{inputName(path), {}};
    InputFile in(path);
    if (in.length() && *in.length() > LargestImageFile) refuseLargerThanLargest(file.name);
    in.readTo(SniffBytes);
    if (in.bytes().empty()) refuse(file.name, "empty file");
    sniff(file.name, in.bytes());
    // A pipe or device is read no further than the largest file taken.
    in.readTo(LargestImageFile + 1);
    if (in.bytes().size() > LargestImageFile) refuseLargerThanLargest(file.name);
    file.bytes = in.takeBytes();
    return file;
}

ImageInfo probeImage(const ImageFile& file) { return probe(file).info; }

ImageInfo probeImage(const std::filesystem::path& path) { return probeImage(readImageFile(path)); }

SourceImage readImage(const std::filesystem::path& path, const ReadRequest& request) {
    return readImage(readImageFile(path), request);
}

SourceImage readImage(const ImageFile& file, const ReadRequest& request) {
    const std::filesystem::path& path = file.name;
    Probe p = probe(file);
    auto [width, height] = request.size.value_or(std::pair{p.info.width, p.info.height});
    if (width < 1 || height < 1) refuse(path, "cannot be resized to " + std::to_string(width) + "x" + std::to_string(height));
    refuseTooLarge(path, width, height);
    bool ownSize = width == p.info.width && height == p.info.height;
    SourceImage source;
    switch (p.format) {
    case Format::png:
    case Format::jpeg:
        if (ownSize && p.info.indexed) return readPalettePngOver(file, p.info, request.background);
        return SourceImage{readWithVips(file, p.format, p.info, width, height, request.background), std::nullopt};
    case Format::gif: source = readGif(path, file.bytes, request.background); break;
    case Format::bmp: source = readBmp(path, file.bytes); break;
    case Format::pcx: source = readPcx(path, file.bytes); break;
    }
    if (ownSize) return source;
    return SourceImage{resized(path, source.rgb, width, height), std::nullopt};
}

}  // namespace imaging
