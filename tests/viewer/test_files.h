// Picture files for the tests, written by the real writer around the real
// viewer image, and runs of them on a simulated machine.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "expected_screen.h"
#include "pc/run.h"
#include "picturefile/writer.h"

namespace testfiles {

std::span<const uint8_t> realViewerImage();

picturefile::IndexedImage toIndexed(const expected::Picture&);

std::vector<uint8_t> pictureFile(const expected::Picture&, picturefile::Compression,
                                 std::span<const uint8_t> viewerImage = realViewerImage());

// The pattern picture of that size and depth, as a file.
std::vector<uint8_t> patternFile(int width, int height, int bits,
                                 picturefile::Compression = picturefile::Compression::raw);

pc::RunResult runOn(const std::string& machine, const std::vector<uint8_t>& file,
                    const std::string& keys = "");

}  // namespace testfiles
