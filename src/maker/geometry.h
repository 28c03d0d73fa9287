// The size an image takes in a picture, from a geometry in ImageMagick's
// form. The image's shape is kept as the target's screen shows it: on a
// screen whose pixels are not square (320x200, 640x350, 640x200, 720x348 on
// a 4:3 monitor) the image is first reduced along the longer pixels' side.
#pragma once
#include <optional>
#include <string>
#include <utility>

#include "maker/targets.h"

namespace maker {

struct Geometry {
    enum class Fit {
        within,      // WxH: enlarged or shrunk to fit the box
        shrinkOnly,  // WxH>: shrunk to fit, never enlarged
        exact,       // WxH!: that size, whatever the shape
        fill,        // WxH^: covers the box, then is cut to it
    };
    std::optional<int> width, height;  // at least one; exact and fill need both
    Fit fit = Fit::within;
};

// WxH, WxH>, WxH!, WxH^, W, xH (W and xH also with >), each side 1 to
// 32767; nothing when the text is none of these.
std::optional<Geometry> parseGeometry(const std::string&);

// What `make` does without --size: shrunk to fit the screen.
Geometry screenGeometry(const Screen&);

struct Sizing {
    std::pair<int, int> resized;  // the whole image is resized to this
    std::pair<int, int> kept;     // and cut to this (smaller only for fill)
};

Sizing sizingOf(int width, int height, const Geometry&, const Screen&);

}  // namespace maker
