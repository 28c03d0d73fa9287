#include "jobs/picture_conversion.h"

#include <algorithm>

#include "jobs/command_error.h"

namespace jobs {
namespace {

int pngDepthFor(int bitsPerPixel) { return bitsPerPixel == 3 ? 4 : bitsPerPixel; }

}  // namespace

picturefile::IndexedImage pictureFromPng(const imaging::PaletteImage& png, int bitsPerPixel,
                                         const std::string& source) {
    picturefile::IndexedImage picture;
    picture.width = png.width;
    picture.height = png.height;
    picture.bitsPerPixel = bitsPerPixel;
    picture.pixels = png.indices;
    std::size_t colours = std::min(png.palette.size(), picture.palette.size());
    for (std::size_t i = 0; i < colours; ++i)
        picture.palette[i] = {png.palette[i].red, png.palette[i].green, png.palette[i].blue};
    int x = 0, y = 0;
    if (picturefile::findIndexBeyondDepth(picture, bitsPerPixel, x, y))
        throw CommandError(source, "colour " + std::to_string(picture.at(x, y)) + " at (" +
                                       std::to_string(x) + ", " + std::to_string(y) +
                                       ") does not fit in " + std::to_string(bitsPerPixel) +
                                       " bits per pixel; choose more --bits");
    return picture;
}

imaging::PaletteImage pngFromPicture(const picturefile::IndexedImage& picture) {
    imaging::PaletteImage png;
    png.width = picture.width;
    png.height = picture.height;
    png.bitDepth = pngDepthFor(picture.bitsPerPixel);
    png.indices = picture.pixels;
    if (picture.bitsPerPixel == 1) {
        png.palette = {{0, 0, 0}, {255, 255, 255}};
        return png;
    }
    std::size_t colours = std::size_t{1} << picture.bitsPerPixel;
    for (std::size_t i = 0; i < colours; ++i)
        png.palette.push_back({picture.palette[i].red, picture.palette[i].green, picture.palette[i].blue});
    return png;
}

}  // namespace jobs
