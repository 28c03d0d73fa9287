// The decoders libvips gives selfshow make: PNG and JPEG (with every other
// libvips loader blocked) and resizing. The browser build has its own in
// their place (web/), where the browser decodes JPEG and resizes.
#include <vips/vips8>

#include <cstdlib>
#include <string>

#include "imaging/decoders.h"

namespace imaging {
namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

// Errors in the pixels fail the load (libvips would only warn); a JPEG
// shrinks by up to 8 while it is decoded.
RgbImage readPngOrJpeg(const ImageFile& file, Format format, const ImageInfo& info, int width, int height,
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

}  // namespace imaging
