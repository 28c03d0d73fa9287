// Running a picture file in Debian's dosbox under its own Xvfb display.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/ground/screen.h"

namespace dostest {

struct DosboxResult {
    // The last screenshot taken, at the awaited screen's size when it fits.
    std::optional<pc::Screen> screen;
    // The program's errorlevel, read back from the file the batch wrote.
    std::optional<int> returnCode;
    // What it wrote to standard output.
    std::string output;
    // What went wrong with dosbox itself (nothing started, time ran out).
    std::string problem;
};

// Whether dosbox, Xvfb and xdotool are installed.
bool dosboxAvailable();

// Runs `file` as C:\PIC.EXE with the command tail `tail` ("" or " /W1 ...")
// on dosbox's `machine` (vgaonly, ega, svga_s3...), working in `folder`. When `awaited` is given, the program is expected to
// wait for a key with that on the screen: once dosbox runs it in a window of
// that screen's size, screenshots are taken until one shows it or time runs
// out, then `key` is typed. Without it the program is
// expected to end by itself.
DosboxResult runInDosbox(const std::string& machine, const std::vector<uint8_t>& file,
                         const std::string& tail, const std::optional<pc::Screen>& awaited, char key,
                         const std::filesystem::path& folder);

}  // namespace dostest
