// Picture files for the tests, written by the real writer around the real
// viewer image, and runs of them on a simulated machine.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "expected_screen.h"
#include "pc/run.h"
#include "jobs/run_choice.h"
#include "picturefile/writer.h"

namespace testfiles {

std::span<const uint8_t> realViewerImage();

picturefile::IndexedImage toIndexed(const expected::Picture&);

std::vector<uint8_t> pictureFile(const expected::Picture&, picturefile::Compression,
                                 std::span<const uint8_t> viewerImage = realViewerImage());

// The pattern picture of that size and depth, as a file.
std::vector<uint8_t> patternFile(int width, int height, int bits,
                                 picturefile::Compression = picturefile::Compression::raw);

// `tail` as DOS passes it: "" or " /W5 /KEY".
pc::RunResult runOn(const std::string& machine, const std::vector<uint8_t>& file,
                    const std::string& keys = "", const std::string& tail = "", jobs::CpuChoice cpu = jobs::CpuChoice::Auto);

// What the viewer prints for its option list and its version, CR LF kept.
std::string helpLines();
std::string versionLines();

// The first differing pixel, rather than a wall of numbers.
::testing::AssertionResult sameScreen(const expected::Screen& want, const pc::Screen& got);

// The return code and output of a run whose picture fares so, with no keys
// (Enter ends the wait): 13 where the wait ran, 2 and the refusal, 1 and the
// missing adapter's message with the option list.
void expectEndFor(expected::Outcome, const pc::RunResult&);

// Runs `file` on `machine` with no keys (Enter ends the wait) and checks the
// outcome, the mode and the screen against what `picture` should show there.
void expectRunShows(const std::string& machine, const expected::Picture& picture,
                    const std::vector<uint8_t>& file, jobs::CpuChoice cpu = jobs::CpuChoice::Auto);

}  // namespace testfiles
