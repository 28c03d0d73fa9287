// dosbox's screenshots (Ctrl+F5) as screens comparable with the simulated
// PC's.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "pc/ground/screen.h"

namespace dostest {

// An RGB picture from a PNG file; nothing while the file is not (yet) a
// whole PNG.
std::optional<pc::Screen> readPng(const std::filesystem::path&);

// dosbox captures some modes with every line, or every pixel, doubled
// (320 by 200 as 640 by 400), and draws its window at the capture's size.
// Whether a capture (or window) of `captureWidth` by `captureHeight` is of a
// screen of `width` by `height`, or a doubling of it.
bool isCaptureSize(int captureWidth, int captureHeight, int width, int height);

// The capture at `width` by `height`, or nothing when its size is neither
// that nor a doubling of it.
std::optional<pc::Screen> undoubled(const pc::Screen& capture, int width, int height);

// dosbox's vgaonly machine draws through a table of 16-bit colours, 5 bits
// of red, 6 of green, 5 of blue, and captures what that table gives: the
// screen as such a capture shows it (red and blue keep 5 of their 6 DAC bits).
pc::Screen asSixteenBitCapture(const pc::Screen&);

// Empty when the screens are equal; else their sizes or the number of pixels
// that differ and the first of them.
std::string differences(const pc::Screen& actual, const pc::Screen& expected);

}  // namespace dostest
