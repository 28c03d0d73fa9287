// The EGA shows 16 of 64 colours: each channel at 00h, 55h, AAh or FFh.
#pragma once
#include <optional>
#include <vector>

#include "maker/colours.h"

namespace maker {

// The EGA colour nearest to `c` (each channel to its nearest level).
Colour nearestEgaColour(Colour c);

// At most `count` (1 to 16) distinct EGA colours that represent the image
// well; with `first`, an EGA colour, that one is among them at entry 0.
// Stored as they are, each maps to itself in the viewer's bands.
std::vector<Colour> chooseEgaPalette(const imaging::RgbImage&, int count, std::optional<Colour> first);

}  // namespace maker
