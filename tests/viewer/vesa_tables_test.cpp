// VESA BIOSes whose tables say what the format of their answers does not
// provide for: a mode list without its FFFFh end, mode 101h's information
// with a window granularity of 0 or a YResolution other than 480. Each runs
// on the three VESA machines, as the BIOS's data, with the host build of the
// viewer and with the file's own code, and must show what the viewer's
// decision gives on that hardware.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/board/profiles.h"
#include "test_files.h"

namespace {

using picturefile::Compression;

// Narrow and tall: a VESA picture (taller than 200 lines) that reaches all
// five banks and runs past line 480, at a small cost in drawing.
constexpr int PictureWidth = 24, PictureHeight = 490;

constexpr uint16_t ListWithout101[] = {0x0100, 0x0103};
constexpr uint16_t ListWith101[] = {0x0100, 0x0101};

struct TableCase {
    const char* name;
    std::function<void(pc::VesaBiosSettings&)> tables;
    // What the monitor must show, from the picture and the machine's true
    // granularity in KB.
    std::function<expected::Screen(const std::string& machine, const expected::Picture&, uint16_t granularity)>
        screen;
};

// The picture from `line` down as colour 0, which the cleared mode shows.
expected::Picture blankFrom(expected::Picture p, int line) {
    for (size_t i = static_cast<size_t>(line) * p.width; i < p.indices.size(); ++i) p.indices[i] = 0;
    return p;
}

expected::Screen asOnTheMachine(const std::string& machine, const expected::Picture& p, uint16_t) {
    return expected::screenFor(machine, p);
}

expected::Screen linesUpTo(int lines, const std::string& machine, const expected::Picture& p) {
    return expected::screenFor(machine, blankFrom(p, lines));
}

// Window positions equal to 64 KB bank numbers: on a window that moves in
// smaller steps, line y's bytes land at bank x granularity + its offset in
// the window instead of at 640 y. No line of the narrow picture runs past
// its window's end.
expected::Screen banksAsPositions(const std::string& machine, const expected::Picture& p, uint16_t granularity) {
    std::vector<uint8_t> memory(512 * 1024, 0);
    for (int y = 0; y < 480 && y < p.height; ++y) {
        uint32_t linear = 640u * y;
        uint32_t at = (linear >> 16) * granularity * 1024u + (linear & 0xFFFF);
        for (int x = 0; x < p.width; ++x) memory[at + x] = p.at(x, y);
    }
    expected::Picture shown = p;
    shown.width = 640;
    shown.height = 480;
    shown.indices.assign(memory.begin(), memory.begin() + 640 * 480);
    return expected::screenFor(machine, shown);
}

const TableCase TableCases[] = {
    {"mode list without its end, 101h in it", [](auto& s) { s.modeList = ListWith101; }, asOnTheMachine},
    // Read no further than 256 entries: no 101h, so the VGA's 320x200.
    {"mode list without its end, no 101h", [](auto& s) { s.modeList = ListWithout101; },
     [](const std::string&, const expected::Picture& p, uint16_t) { return expected::screenFor("vga", p); }},
    {"granularity 0", [](auto& s) { s.reportedGranularityKilobytes = 0; }, banksAsPositions},
    {"YResolution 0", [](auto& s) { s.yResolution = 0; },
     [](const std::string& m, const expected::Picture& p, uint16_t) { return linesUpTo(0, m, p); }},
    {"YResolution 300", [](auto& s) { s.yResolution = 300; },
     [](const std::string& m, const expected::Picture& p, uint16_t) { return linesUpTo(300, m, p); }},
    {"YResolution 479", [](auto& s) { s.yResolution = 479; },
     [](const std::string& m, const expected::Picture& p, uint16_t) { return linesUpTo(479, m, p); }},
    {"YResolution 481", [](auto& s) { s.yResolution = 481; }, asOnTheMachine},
    {"YResolution FFFFh", [](auto& s) { s.yResolution = 0xFFFF; }, asOnTheMachine},
};

class VesaTables : public testing::TestWithParam<std::string> {};

TEST_P(VesaTables, ShowWhatTheViewersDecisionGivesOnBothCpus) {
    const pc::Profile& base = pc::profileNamed(GetParam());
    for (const TableCase& c : TableCases) {
        pc::VesaBiosSettings tables = *base.vesa;
        c.tables(tables);
        pc::Profile profile = base;
        profile.vesa = &tables;
        for (Compression compression : {Compression::raw, Compression::runLength}) {
            expected::Picture picture = expected::patternPicture(PictureWidth, PictureHeight, 8);
            std::vector<uint8_t> file = testfiles::pictureFile(picture, compression);
            expected::Screen want = c.screen(GetParam(), picture, base.vesa->granularityKilobytes);
            uint64_t nativeBankSwitches = 0;
            for (pc::Cpu cpu : {pc::Cpu::Native, pc::Cpu::X86}) {
                SCOPED_TRACE(std::string(c.name) + (compression == Compression::raw ? ", raw" : ", rle") +
                             (cpu == pc::Cpu::Native ? ", native" : ", x86"));
                pc::RunOptions options;
                options.cpu = cpu;
                pc::RunResult r = pc::runPicture(file, options, profile);
                EXPECT_EQ(r.returnCode, 13);
                EXPECT_EQ(r.output, "");
                EXPECT_TRUE(r.endedInTextMode);
                EXPECT_EQ(r.ramReadsOutsideImage, 0u);
                EXPECT_EQ(r.ramWrites, 0u);
                EXPECT_EQ(r.videoMode, want.videoMode);
                if (cpu == pc::Cpu::Native) {
                    EXPECT_EQ(r.displayType, want.displayType);
                    nativeBankSwitches = r.bankSwitches;
                } else {
                    EXPECT_EQ(r.bankSwitches, nativeBankSwitches);
                }
                ASSERT_TRUE(r.screenshot.has_value());
                EXPECT_TRUE(testfiles::sameScreen(want, *r.screenshot));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(VesaMachines, VesaTables, testing::Values("vesa", "vesa-4k", "vesa-int10"),
                         [](const testing::TestParamInfo<std::string>& tested) {
                             std::string name = tested.param;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
