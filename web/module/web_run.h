// What the module's calls share with its paced run: screens as the canvas
// takes them, the fonts, and runs set up from the page's words.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jobs/command_error.h"
#include "jobs/option_words.h"
#include "pc/machine/monitor.h"
#include "pc/ground/screen.h"
#include "pc/run.h"

namespace web {

// Red, green, blue and 255 for each pixel, as ImageData holds them.
std::vector<uint8_t> screenRgba(const pc::Screen&);

// The console fonts the page draws text screens with, embedded when the
// page is built.
const pc::TextFonts& pageFonts();

// The value of one of the page's words for an option (option_words.h);
// CommandError naming the option for another word.
template <typename T, std::size_t N>
T chosen(const std::string& option, std::string_view word, const std::array<jobs::Word<T>, N>& words) {
    if (std::optional<T> value = jobs::meaningOf(word, words)) return *value;
    throw jobs::CommandError(option, "unknown choice '" + std::string(word) + "'");
}

// A run on `machine` with the DOS tail's line and a --keys script ("" for
// none), within the command's time limit; CommandError naming what is wrong.
pc::RunOptions runOptions(const char* machine, const char* tail, const char* keys);

// The run on the CPU the page's word names (auto, native, x86); what the
// simulated PC refuses is a CommandError naming the file.
pc::RunResult runOn(const std::vector<uint8_t>& file, const std::string& name, pc::RunOptions run,
                    const std::string& cpu);

}  // namespace web
