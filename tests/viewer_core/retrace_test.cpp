// The wait before a palette load: it lets a vertical retrace in progress
// end, on the status port of the addressing in use, and gives up where the
// retrace bit never changes (no status register answers there).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "palette/palette.h"

namespace {

struct RetraceCase {
    const char* name;
    uint8_t miscOutput;    // read at 3CCh; bit 0 chooses 3DAh over 3BAh
    uint8_t status;        // what the status port reads, every time
    const char* statusPort;
    long reads;
};

class RetraceWait : public testing::TestWithParam<RetraceCase> {};

TEST_P(RetraceWait, ReadsTheStatusUntilTheRetraceEndsOrTheLimit) {
    const RetraceCase& c = GetParam();
    Platform pc;
    Viewer v{pc};
    pc.portReads[0x3CC] = c.miscOutput;
    pc.portReads[0x3DA] = c.status;
    pc.portReads[0x3BA] = c.status;
    waitForRetraceEnd(v);
    std::vector<std::string> t = pc.trace();
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t.front(), "cli");
    EXPECT_EQ(t[1], "in 3CC");
    EXPECT_EQ(t.back(), "sti");
    EXPECT_EQ(std::count(t.begin(), t.end(), std::string("in ") + c.statusPort), c.reads);
    EXPECT_EQ(static_cast<long>(t.size()), c.reads + 3) << "nothing else";
}

INSTANTIATE_TEST_SUITE_P(
    Status, RetraceWait,
    testing::Values(RetraceCase{"NoRetrace", 0x01, 0x00, "3DA", 1},
                    RetraceCase{"OtherBitsSet", 0x01, 0xF7, "3DA", 1},
                    RetraceCase{"MonochromeAddressing", 0x00, 0x00, "3BA", 1},
                    RetraceCase{"BitThatNeverChanges", 0x01, 0x08, "3DA", 65535},
                    RetraceCase{"BitThatNeverChangesMonochrome", 0x00, 0xFF, "3BA", 65535}),
    [](const testing::TestParamInfo<RetraceCase>& tested) { return std::string(tested.param.name); });

}  // namespace
