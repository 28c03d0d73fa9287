// What `make` does with an image, from its size to the picture file's bytes:
// the sizing, the colours, the padding and the coding. The command reads and
// writes the files around it; the web page hands it an image decoded and
// resized by the browser.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imaging/image_input.h"
#include "maker/colours.h"
#include "maker/geometry.h"
#include "maker/picture_colours.h"
#include "maker/placement.h"
#include "maker/targets.h"
#include "picturefile/indexed_image.h"

namespace jobs {

enum class Coding { smaller, raw, runLength };

// What a picture is made with, as make's options give it.
struct MakeOptions {
    maker::Target target = maker::Target::svga;
    std::optional<int> bitsPerPixel;
    std::optional<int> colours;
    maker::Dither dither = maker::Dither::floydSteinberg;
    Coding coding = Coding::smaller;
    bool noResize = false;
    std::optional<std::string> size;        // a geometry: WxH, WxH>, WxH!, WxH^, W or xH
    maker::Gravity gravity = maker::Gravity::center;
    std::optional<std::string> background;  // a colour as colour_names.h reads it
};

// The options checked before any image is read; CommandError naming the
// option that is wrong.
maker::ColourChoice colourChoiceOf(const MakeOptions&);
maker::Geometry geometryOf(const MakeOptions&);
// --background as the target's screen shows it, under transparent pixels
// as around the image: on the EGA, the EGA colour nearest to it.
imaging::PngColour backgroundOf(const MakeOptions&);

// The size an image of width x height is read at (`resized`) and the part of
// it kept (`kept`, smaller for WxH^); CommandError naming `image` when no
// picture of it can be made in the codings asked for.
maker::Sizing sizingFor(const std::string& image, int width, int height, const MakeOptions&,
                        const maker::ColourChoice&);

// What make tells as it goes: each step's choice (for --verbose) and the
// warnings, in the order they come.
struct MakeTelling {
    std::function<void(const std::string&)> step = [](const std::string&) {};
    std::function<void(const std::string&)> warning = [](const std::string&) {};
};

struct MadePicture {
    std::vector<uint8_t> file;
    picturefile::IndexedImage picture;  // as the file holds it
    maker::Box box;                     // where the image lies in it
    bool ownPalette = false;            // the image's palette, kept
    bool runLength = false;
    imaging::RgbImage image;            // the image as it was coloured, for its quality
    std::vector<uint8_t> imageIndices;  // its pixels in the picture, unpadded
};

// The picture of `source`, read at sizing.resized; `image` and `output` name
// the files in messages. CommandError naming the output when the picture
// is too long for DOS to load.
MadePicture makePicture(imaging::SourceImage source, const maker::Sizing& sizing, const MakeOptions&,
                        const maker::ColourChoice&, const std::string& image, const std::string& output,
                        const MakeTelling& telling = {});

// What `make` says of the picture past its name: "640 x 480 (the image
// 600 x 400 at 20, 40), 256 colours in 8 bits, run-length coded, 229601
// bytes, PSNR 39.2 dB".
std::string summaryOf(const MadePicture&);

}  // namespace jobs
