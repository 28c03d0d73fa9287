#include "imaging/gif_write.h"

#include <gif_lib.h>

#include <memory>
#include <string>

#include "imaging/files.h"

namespace imaging {
namespace {

int writeToStream(GifFileType* gif, const GifByteType* bytes, int count) {
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), static_cast<std::FILE*>(gif->UserData)));
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// GIF colour tables hold a power of two colours.
std::unique_ptr<ColorMapObject, MapDeleter> colourMap(const std::vector<uint32_t>& palette) {
    int size = 2;
    while (size < static_cast<int>(palette.size())) size *= 2;
    std::vector<GifColorType> colours(size, GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = {static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                      static_cast<GifByteType>(palette[i])};
    return std::unique_ptr<ColorMapObject, MapDeleter>(GifMakeMapObject(size, colours.data()));
}

}  // namespace

void writeGif(std::FILE* out, const std::filesystem::path& path, int width, int height,
              const std::vector<GifFrame>& frames) {
    int error = 0;
    GifFileType* gif = EGifOpen(out, writeToStream, &error);
    auto failed = [&](int code) {
        return FileError(path.string() + ": cannot write the GIF: " + (GifErrorString(code) ? GifErrorString(code) : "unknown error"));
    };
    if (!gif) throw failed(error);
    auto check = [&](int result) {
        if (result == GIF_OK) return;
        int code = gif->Error;
        EGifCloseFile(gif, nullptr);
        throw failed(code);
    };
    EGifSetGifVersion(gif, true);
    check(EGifPutScreenDesc(gif, width, height, 8, 0, nullptr));
    for (const GifFrame& frame : frames) {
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
    if (EGifCloseFile(gif, &error) != GIF_OK) throw failed(error);
}

}  // namespace imaging
