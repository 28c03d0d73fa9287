// PCX files out: version 5, 8 bits in one plane, run-length coded, with the
// 256-colour palette after the data, whatever the picture's own depth.
#pragma once
#include <filesystem>

#include "imaging/png.h"

namespace imaging {

// Written whole or not at all (writeFileWhole); image.palette has at most
// 256 colours, the rest of the file's palette is black.
void writePcx(const std::filesystem::path&, const PaletteImage& image);

}  // namespace imaging
