/*
 * Encodes frames of palette pixels as an animated GIF through giflib, onto a stream that stays
 * open for the caller to flush and close. giflib's output passes through a callback that remembers
 * the errno of a failed write, so that the FileError can give the system's reason rather than
 * giflib's. The screen has no colour table of its own; each frame brings one, padded to a size GIF
 * allows. The calls follow the order of blocks in the file: screen, optional loop extension, then
 * control block, descriptor and rows for each frame.
 */
#include "imaging/gif_write.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "imaging/files.h"

namespace imaging {
namespace {

// Where giflib writes, and errno of the write that failed: giflib's own
// word for it is "Failed to write to given file".
struct Sink {
    std::FILE* out;
    int error = 0;
};

int writeToSink(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* sink = static_cast<Sink*>(gif->UserData);
    std::size_t written = std::fwrite(bytes, 1, static_cast<size_t>(count), sink->out);
    // The first errno is kept, as closing after a failure may write again. The short count
    // returned tells giflib that the write failed.
    if (written != static_cast<size_t>(count) && !sink->error) sink->error = errno;
    return static_cast<int>(written);
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// GIF colour tables hold a power of two colours.
std::unique_ptr<ColorMapObject, MapDeleter> colourMap(const std::vector<uint32_t>& palette) {
    // Five colours give a table of 8, the last three black; an empty palette still gives 2.
    int size = 2;
    while (size < static_cast<int>(palette.size())) size *= 2;
    std::vector<GifColorType> colours(size, GifColorType{0, 0, 0});
    // Palette entries are 0xRRGGBB: 0x102030 becomes red 10h, green 20h, blue 30h.
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = {static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                      static_cast<GifByteType>(palette[i])};
    return std::unique_ptr<ColorMapObject, MapDeleter>(GifMakeMapObject(size, colours.data()));
}

}  // namespace

void writeGif(std::FILE* out, const std::filesystem::path& path, int width, int height,
              const std::vector<GifFrame>& frames, GifPlay play) {
    int error = 0;
    Sink sink{out};
    GifFileType* gif = EGifOpen(&sink, writeToSink, &error);
    auto failed = [&](int code) {
        if (sink.error) return FileError(path.string() + ": cannot write: " + std::strerror(sink.error));
        const char* text = code == E_GIF_ERR_NOT_ENOUGH_MEM ? "out of memory" : GifErrorString(code);
        return FileError(path.string() + ": cannot write the GIF: " + (text ? text : "giflib failed"));
    };
    if (!gif) throw failed(error);
    auto check = [&](int result) {
        if (result == GIF_OK) return;
        // Read before closing, which frees `gif`.
        int code = gif->Error;
        EGifCloseFile(gif, nullptr);
        throw failed(code);
    };
    EGifSetGifVersion(gif, true);
    check(EGifPutScreenDesc(gif, width, height, 8, 0, nullptr));
    if (play == GifPlay::looping) {
        // The application block, then its sub-block: 1, loop count 0 (little-endian).
        const GifByteType loopCount[] = {1, 0, 0};
        check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
        check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"));
        check(EGifPutExtensionBlock(gif, sizeof loopCount, loopCount));
        check(EGifPutExtensionTrailer(gif));
    }
    for (const GifFrame& frame : frames) {
        // Each frame stays on the screen under the next, so a later one may cover just the part
        // that changes.
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, frame.centiseconds, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension));
        auto map = colourMap(frame.palette);
        check(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, map.get()));
        for (int y = 0; y < frame.height; ++y)
            check(EGifPutLine(gif, const_cast<GifPixelType*>(&frame.indices[static_cast<size_t>(y) * frame.width]),
                              frame.width));
    }
    // Not through `check`, which would read and close `gif` again after it is freed; the code
    // comes back in `error` instead.
    if (EGifCloseFile(gif, &error) != GIF_OK) throw failed(error);
}

}  // namespace imaging
