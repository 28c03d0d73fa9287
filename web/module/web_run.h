// What the module's calls share with its paced run: screens as the canvas
// takes them, the fonts, the CPU by name, and the DOS tail as the page's one line gives it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine/monitor.h"
#include "pc/machine/screen.h"
#include "run_choice.h"

namespace web {

// Red, green, blue and 255 for each pixel, as ImageData holds them.
std::vector<uint8_t> screenRgba(const pc::Screen&);

// The console fonts the page draws text screens with, embedded when the
// page is built.
const pc::TextFonts& pageFonts();

// The CPU by the page's word for it: auto, native or x86.
cli::CpuChoice cpuNamed(const std::string& word);

// The line's words, split at spaces as the command's shell splits them.
std::vector<std::string> tailWords(const std::string& line);

}  // namespace web
