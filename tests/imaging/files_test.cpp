// Input files read only as far as asked: a device that never ends, a
// file's length, and what cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/files.h"
#include "support/scratch_folder.h"

namespace {

TEST(InputFile, ReadsADeviceOnlyAsFarAsAskedAndKnowsNoLength) {
    imaging::InputFile zero("/dev/zero");
    zero.readTo(10);
    zero.readTo(100'000);  // on from where it stopped, across several reads
    EXPECT_EQ(zero.bytes(), std::vector<uint8_t>(100'000, 0));
    EXPECT_EQ(zero.length(), std::nullopt);
}

TEST(InputFile, StopsAtTheEndOfARegularFileAndGivesItsWholeLength) {
    testsupport::ScratchFolder dir;
    std::vector<uint8_t> content = {1, 2, 3, 4, 5};
    imaging::writeFileWhole(dir / "five", content);
    imaging::InputFile five(dir / "five");
    five.readTo(3);
    EXPECT_EQ(five.bytes(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(five.length(), 5u);
    five.readTo(1'000'000);
    EXPECT_EQ(five.bytes(), content);
}

TEST(InputFile, RefusesWhatCannotBeReadNamingIt) {
    testsupport::ScratchFolder dir;
    struct Case {
        std::filesystem::path path;
        std::string problem;
    };
    for (const Case& c : {Case{dir.path(), ": is a folder"}, Case{dir / "none", ": cannot open: No such file"}}) {
        try {
            imaging::InputFile in(c.path);
            FAIL() << c.path << " was opened";
        } catch (const imaging::FileError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.path.string() + c.problem)) << e.what();
        }
    }
}

}  // namespace
