// The first frame of a GIF through giflib, which keeps its colour indexes
// (libvips would give colours only). Later frames are never decoded.
#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "imaging/decoders.h"

namespace imaging {
namespace {

struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// Where in the file giflib failed, for its "Failed to read from given file".
enum class Part { header, blocks, frameHeader, imageData };

// giflib's error codes in the user's terms. Its "read failed" is mostly the
// file ending early; in the picture's header it is also a code size beyond
// 8 bits. A file that ends inside the screen's header or at the picture's
// code size leaves no code at all.
std::string problemOf(int error, Part part) {
    if (error == 0 && part == Part::header) return "the file ends inside its header";
    if (error == 0 && part == Part::frameHeader) return "the file ends inside the picture's header";
    switch (error) {
    case D_GIF_ERR_READ_FAILED:
        switch (part) {
        case Part::header: return "the file ends inside its header";
        case Part::blocks: return "the file ends before its picture";
        case Part::frameHeader: return "the picture's header is cut short or damaged";
        case Part::imageData: return "the file ends inside the image data";
        }
        break;
    case D_GIF_ERR_NO_SCRN_DSCR: return "the file ends inside its header";
    case D_GIF_ERR_NOT_GIF_FILE: return "not a GIF file";
    case D_GIF_ERR_NO_COLOR_MAP: return "no colour table";
    case D_GIF_ERR_WRONG_RECORD: return "a block of unknown kind where the picture or an extension should be";
    case D_GIF_ERR_DATA_TOO_BIG: return "the image data holds more pixels than the picture";
    case D_GIF_ERR_NOT_ENOUGH_MEM: return "out of memory";
    case D_GIF_ERR_IMAGE_DEFECT: return "the image data is damaged";
    case D_GIF_ERR_EOF_TOO_SOON: return "the image data ends before the picture is complete";
    }
    return "the file is damaged";
}

[[noreturn]] void refuseGif(const std::filesystem::path& path, int error, Part part) {
    refuse(path, "bad GIF: " + problemOf(error, part));
}

// The screen's sides, as the header gives them.
void checkScreen(const std::filesystem::path& path, long long width, long long height) {
    if (width == 0 || height == 0)
        refuse(path, "bad GIF: no pixels (a screen of " + std::to_string(width) + "x" + std::to_string(height) + ")");
    refuseTooLarge(path, width, height);
}

}  // namespace

ImageInfo probeGif(const std::filesystem::path& path, std::span<const uint8_t> b) {
    if (b.size() < 10) refuse(path, "bad GIF: the file ends inside its header");
    checkScreen(path, base::readWord(b, 6), base::readWord(b, 8));
    return ImageInfo{base::readWord(b, 6), base::readWord(b, 8), true};
}

SourceImage readGif(const std::filesystem::path& path, std::span<const uint8_t> bytes, PngColour background) {
    int error = 0;
    std::span<const uint8_t> unread = bytes;
    // giflib reads through this; a short count is the file ending.
    auto take = [](GifFileType* gif, GifByteType* into, int wanted) {
        auto* left = static_cast<std::span<const uint8_t>*>(gif->UserData);
        std::size_t n = std::min(left->size(), static_cast<std::size_t>(std::max(wanted, 0)));
        std::copy_n(left->begin(), n, into);
        *left = left->subspan(n);
        return static_cast<int>(n);
    };
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&unread, take, &error));
    if (!gif) refuseGif(path, error, Part::header);
    checkScreen(path, gif->SWidth, gif->SHeight);
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) refuseGif(path, gif->Error, Part::blocks);
        if (record == TERMINATE_RECORD_TYPE) refuse(path, "bad GIF: it holds no picture");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) refuseGif(path, gif->Error, Part::blocks);
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1)) transparent = block[4];
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) refuseGif(path, gif->Error, Part::blocks);
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) refuseGif(path, gif->Error, Part::frameHeader);
        break;
    }
    const GifImageDesc& frame = gif->Image;
    // A frame is decoded whole even where the screen cuts it, so its own
    // size is bounded too: a 1x1 screen may hold a frame of 4 gigapixels.
    refuseTooLarge(path, frame.Width, frame.Height);
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map) refuse(path, "bad GIF: no colour table");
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
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
            refuseGif(path, gif->Error, Part::imageData);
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
