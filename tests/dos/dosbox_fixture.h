// A test that runs dosbox: skipped where dosbox, Xvfb or xdotool are
// missing, with a folder of its own for the drive, captures and logs.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "dosbox_run.h"
#include "support/scratch_folder.h"

namespace dostest {

class DosboxTest : public testing::Test {
protected:
    void SetUp() override {
        if (!dosboxAvailable()) GTEST_SKIP() << "dosbox, Xvfb or xdotool not installed";
    }
    // A failed run's folder stays for a look at its captures and logs.
    testsupport::ScratchFolder folder_;
};

inline std::vector<uint8_t> readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace dostest
