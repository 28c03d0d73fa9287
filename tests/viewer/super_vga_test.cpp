// 256-colour pictures larger than 320x200 on the super VGA machines: the
// lines that run from one 64 KB bank into the next, and how often the
// adapter's bank is programmed.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "test_files.h"

namespace {

using picturefile::Compression;
using testfiles::expectRunShows;
using testfiles::pictureFile;
using testfiles::runOn;

// Runs of 37 pixels that drift by 3 a line: on lines 102, 204, 307 and 409,
// whose 640-byte rows run past the end of a bank, a run straddles that end.
expected::Picture longRuns(int width, int height) {
    expected::Picture p = expected::patternPicture(width, height, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.indices[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x + 3 * y) / 37 % 256);
    return p;
}

TEST(BankCrossing, RunsThatStraddleABankEndContinueInTheNext) {
    for (const std::string& machine : expected::superVgaProfiles()) {
        for (Compression compression : {Compression::raw, Compression::runLength}) {
            SCOPED_TRACE(machine + (compression == Compression::raw ? " raw" : " run-length"));
            for (int width : {640, 256, 500}) {
                expected::Picture picture = longRuns(width, 480);
                expectRunShows(machine, picture, pictureFile(picture, compression));
            }
        }
    }
}

// Banks 0 to 4 hold a 640x480 screen. A line that runs into the next bank
// maps it in its middle, and one that ends exactly at a bank's end maps the
// next bank after its last byte; every other line finds its bank mapped.
TEST(BankSwitches, OnePerBankTheDrawingReaches) {
    struct SizeCase {
        int width, height, switches;
    } sizes[] = {{640, 480, 5}, {800, 600, 5}, {321, 200, 2}, {640, 103, 2},
                 {640, 102, 1}, {256, 410, 4}, {1, 480, 5}};
    for (const std::string& machine : expected::superVgaProfiles()) {
        for (Compression compression : {Compression::raw, Compression::runLength}) {
            for (const SizeCase& s : sizes) {
                SCOPED_TRACE(machine + " " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                             (compression == Compression::raw ? " raw" : " run-length"));
                pc::RunResult r = runOn(machine, testfiles::patternFile(s.width, s.height, 8, compression));
                EXPECT_EQ(r.bankSwitches, s.switches);
            }
        }
    }
}

// Standard VGA modes have no banks to switch.
TEST(BankSwitches, NoneOnTheStandardModes) {
    for (const std::string& machine : {std::string("vga"), std::string("et4000"), std::string("vesa")}) {
        for (auto [width, height, bits] : {std::tuple{320, 200, 8}, std::tuple{640, 480, 4}}) {
            SCOPED_TRACE(machine + " " + std::to_string(bits) + " bits");
            EXPECT_EQ(runOn(machine, testfiles::patternFile(width, height, bits)).bankSwitches, 0);
        }
    }
}

}  // namespace
