// Files whose picture header's image length (its first field) or MZ header
// disagrees with the file: DOS loads what the MZ header describes, the
// viewer reads pixel data up to the end of its memory block whatever the
// length says, and each case shows what that decides, on every machine,
// with the host build of the viewer and with the file's own code.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bad_cases.h"
#include "test_files.h"

namespace {

using picturefile::Compression;
using namespace badcases;

constexpr size_t MzHeaderParagraphsAt = 0x08, MzStackSegmentAt = 0x0E, MzStackPointerAt = 0x10;

void setMzWord(std::vector<uint8_t>& file, size_t at, uint16_t value) {
    file[at] = static_cast<uint8_t>(value);
    file[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The MZ header's two size fields for a file of `size` bytes.
void describeFileSize(std::vector<uint8_t>& file, size_t size) {
    setMzWord(file, 0x02, static_cast<uint16_t>(size % 512));
    setMzWord(file, 0x04, static_cast<uint16_t>((size + 511) / 512));
}

// The picture with its lines from `line` on as colour 0, which the cleared
// mode shows where no pixel data was read.
expected::Picture blankFrom(expected::Picture p, int line) {
    std::fill(p.indices.begin() + static_cast<ptrdiff_t>(line) * p.width, p.indices.end(), 0);
    return p;
}

struct Subject {
    expected::Picture picture;
    Compression compression;
    std::vector<uint8_t> file;
    int keptLines;          // half of the lines
    uint32_t keptDataEnd;   // file offset where their coded or raw data ends
};

Subject subject(int width, int height, int bits, Compression compression) {
    Subject s{expected::patternPicture(width, height, bits), compression, {}, height / 2, 0};
    s.file = testfiles::pictureFile(s.picture, compression);
    expected::Picture kept = s.picture;
    kept.height = s.keptLines;
    kept.indices.resize(static_cast<size_t>(width) * s.keptLines);
    // Lines are coded one by one, so a file of the first lines alone holds
    // exactly their data.
    s.keptDataEnd = static_cast<uint32_t>(testfiles::pictureFile(kept, compression).size());
    return s;
}

struct FileCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&, const Subject&)> spoil;
    // What the screen shows, by which processor ran the file.
    std::function<expected::Picture(const Subject&, jobs::CpuChoice)> shows;
    // Else the file's own code reads its pixel data elsewhere than the host
    // build does.
    bool cpusReadAlike;
};

expected::Picture whole(const Subject& s, jobs::CpuChoice) { return s.picture; }
expected::Picture keptLines(const Subject& s, jobs::CpuChoice) { return blankFrom(s.picture, s.keptLines); }

const FileCase Cases[] = {
    // DOS loads no more than the MZ header describes; what the viewer then
    // reads in its block beyond the image is what DOS left there (zeros).
    {"MZ sizes short of the file", [](auto& f, const Subject& s) { describeFileSize(f, s.keptDataEnd); }, keptLines,
     true},
    {"MZ header of 5 paragraphs, the image behind it",
     [](auto& f, const Subject&) {
         f.insert(f.begin() + MzHeaderBytes, 16, 0);
         setMzWord(f, MzHeaderParagraphsAt, 5);
         describeFileSize(f, f.size());
     },
     whole, true},
    // The file's own viewer keeps its pixel data behind its own end and sets
    // its own stack; the host build takes the viewer's end from the stack
    // segment, and finds no pixel data past the image.
    {"stack segment past the image",
     [](auto& f, const Subject&) {
         setMzWord(f, MzStackSegmentAt, static_cast<uint16_t>((f.size() - MzHeaderBytes) / 16 + 0x100));
     },
     [](const Subject& s, jobs::CpuChoice cpu) { return cpu == jobs::CpuChoice::X86 ? s.picture : blankFrom(s.picture, 0); }, false},
    {"stack pointer 0", [](auto& f, const Subject&) { setMzWord(f, MzStackPointerAt, 0); }, whole, true},
};

// The display type is known from the host build, and from the file's own
// code only where the file is this build's picture file to the byte.
void expectOutcome(const expected::Screen& want, const pc::RunResult& r) {
    if (r.cpu == "native") {
        EXPECT_EQ(r.displayType, want.displayType);
    }
    EXPECT_EQ(r.videoMode, want.videoMode);
    testfiles::expectEndFor(want.outcome, r);
    EXPECT_EQ(r.screenshot.has_value(), want.outcome == expected::Outcome::Shown);
    if (want.outcome == expected::Outcome::Shown && r.screenshot) {
        EXPECT_TRUE(testfiles::sameScreen(want, *r.screenshot));
    }
}

class FileCases : public testing::TestWithParam<std::string> {};

TEST_P(FileCases, ShowWhatTheFileDecidesOnBothCpus) {
    const std::string& machine = GetParam();
    struct Size {
        int width, height, bits;
    };
    // Small pictures that every adapter shows (1 bit) and that the super
    // VGAs show in their own mode (8 bits, more than 200 lines); the 1-bit
    // one takes the VGA's mode there, as on the vga.
    const auto& superVgas = expected::superVgaProfiles();
    bool superVga = std::find(superVgas.begin(), superVgas.end(), machine) != superVgas.end();
    for (Size size : {Size{40, 24, 1}, Size{24, 210, 8}}) {
        if (superVga && size.bits != 8) continue;
        for (Compression compression : {Compression::raw, Compression::runLength}) {
            Subject s = subject(size.width, size.height, size.bits, compression);
            for (const FileCase& c : Cases) {
                std::vector<uint8_t> file = s.file;
                c.spoil(file, s);
                uint64_t nativeReads = 0;
                for (jobs::CpuChoice cpu : {jobs::CpuChoice::Native, jobs::CpuChoice::X86}) {
                    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size.bits) + " bits, " +
                                 (compression == Compression::raw ? "raw" : "rle") + ", " +
                                 (cpu == jobs::CpuChoice::Native ? "native" : "x86"));
                    pc::RunResult r = testfiles::runOn(machine, file, "", "", cpu);
                    expectOutcome(expected::screenFor(machine, c.shows(s, cpu)), r);
                    EXPECT_TRUE(r.endedInTextMode);
                    EXPECT_EQ(r.ramWrites, 0u);
                    if (cpu == jobs::CpuChoice::Native) {
                        nativeReads = r.ramReadsOutsideImage;
                    } else if (c.cpusReadAlike) {
                        EXPECT_EQ(r.ramReadsOutsideImage, nativeReads);
                    }
                }
            }
        }
    }
}

// The picture header's image length does not bound the pixel data: every
// writer's file is shown whole, whatever it stores there (our writer the
// image's length, others 0 or a figure of their own), at every depth the
// machine shows, by both builds.
TEST_P(FileCases, ImageLengthFieldIsNotRead) {
    const std::string& machine = GetParam();
    struct Size {
        int width, height, bits;
    };
    for (Size size : {Size{40, 24, 1}, Size{40, 24, 2}, Size{40, 24, 3}, Size{40, 24, 4}, Size{24, 210, 8}}) {
        if (expected::outcomeFor(machine, size.width, size.height, size.bits) != expected::Outcome::Shown) continue;
        for (Compression compression : {Compression::raw, Compression::runLength}) {
            Subject s = subject(size.width, size.height, size.bits, compression);
            auto trueLength = static_cast<uint32_t>(s.file.size() - MzHeaderBytes);
            for (uint32_t length : {0u, 108494u, trueLength / 2, trueLength, 0xFFFFFFFFu}) {
                std::vector<uint8_t> file = s.file;
                setLong(file, HeaderLongField, length);
                uint64_t nativeReads = 0;
                for (jobs::CpuChoice cpu : {jobs::CpuChoice::Native, jobs::CpuChoice::X86}) {
                    SCOPED_TRACE("length " + std::to_string(length) + ", " + std::to_string(size.bits) + " bits, " +
                                 (compression == Compression::raw ? "raw" : "rle") + ", " +
                                 (cpu == jobs::CpuChoice::Native ? "native" : "x86"));
                    pc::RunResult r = testfiles::runOn(machine, file, "", "", cpu);
                    expectOutcome(expected::screenFor(machine, s.picture), r);
                    EXPECT_EQ(r.ramWrites, 0u);
                    if (cpu == jobs::CpuChoice::Native) {
                        nativeReads = r.ramReadsOutsideImage;
                    } else {
                        EXPECT_EQ(r.ramReadsOutsideImage, nativeReads);
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllMachines, FileCases, testing::ValuesIn(pc::profileNames()),
                         [](const testing::TestParamInfo<std::string>& tested) {
                             std::string name = tested.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
