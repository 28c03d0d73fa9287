// The first frame of a GIF through giflib, which keeps its colour indexes
// (libvips would give colours only). Later frames are never decoded.
#include <gif_lib.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/decoders.h"

namespace imaging {
namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

[[noreturn]] void refuseGif(const std::filesystem::path& path, int error) {
    const char* text = GifErrorString(error);
    refuse(path, std::string("bad GIF: ") + (text ? text : "unknown error"));
}

}  // namespace

SourceImage readGif(const std::filesystem::path& path, PngColour background) {
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &error));
    if (!gif) refuseGif(path, error);
    refuseTooLarge(path, gif->SWidth, gif->SHeight);
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) refuseGif(path, gif->Error);
        if (record == TERMINATE_RECORD_TYPE) refuse(path, "GIF without a picture");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) refuseGif(path, gif->Error);
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1)) transparent = block[4];
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) refuseGif(path, gif->Error);
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) refuseGif(path, gif->Error);
        break;
    }
    const GifImageDesc& frame = gif->Image;
    // A frame is decoded whole even where the screen cuts it, so its own
    // size is bounded too: a 1x1 screen may hold a frame of 4 gigapixels.
    refuseTooLarge(path, frame.Width, frame.Height);
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map) refuse(path, "GIF without a colour table");
    PaletteImage image;
    image.width = gif->SWidth;
    image.height = gif->SHeight;
    image.bitDepth = map->BitsPerPixel <= 1 ? 1 : map->BitsPerPixel <= 2 ? 2 : map->BitsPerPixel <= 4 ? 4 : 8;
    for (int i = 0; i < map->ColorCount; ++i)
        image.palette.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    if (transparent >= 0 && transparent < map->ColorCount) image.palette[transparent] = background;
    // What the frame leaves uncovered shows the screen's background colour.
    int fill = transparent >= 0 ? transparent : gif->SBackGroundColor;
    image.indices.assign(std::size_t(image.width) * image.height, uint8_t(fill < map->ColorCount ? fill : 0));

    std::vector<GifPixelType> line(frame.Width > 0 ? frame.Width : 1);
    std::vector<int> rows;
    if (frame.Interlace) {
        for (int pass : {0, 4, 2, 1})
            for (int y = pass; y < frame.Height; y += pass == 0 ? 8 : pass * 2) rows.push_back(y);
    } else {
        for (int y = 0; y < frame.Height; ++y) rows.push_back(y);
    }
    for (int y : rows) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) refuseGif(path, gif->Error);
        int screenY = frame.Top + y;
        if (screenY < 0 || screenY >= image.height) continue;
        for (int x = 0; x < frame.Width; ++x) {
            int screenX = frame.Left + x;
            if (screenX < 0 || screenX >= image.width) continue;
            if (line[x] >= map->ColorCount)
                refuse(path, "GIF pixel of colour " + std::to_string(line[x]) + " beyond its colour table of " +
                                 std::to_string(map->ColorCount));
            image.indices[std::size_t(screenY) * image.width + screenX] = line[x];
        }
    }
    return fromPalette(std::move(image));
}

}  // namespace imaging
