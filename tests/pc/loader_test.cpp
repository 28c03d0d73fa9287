// Loading MZ files as DOS does, and refusing what DOS would refuse.
#include <gtest/gtest.h>

#include "mz_files.h"
#include "pc/dos/loader.h"
#include "pc/machine/machine.h"
#include "pc/run.h"
#include "base/little_endian.h"

namespace {

using pctest::MzFields;

std::vector<uint8_t> imageOf(size_t bytes) {
    std::vector<uint8_t> image(bytes);
    for (size_t i = 0; i < bytes; ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
    return image;
}

class LoaderTest : public testing::Test {
protected:
    LoaderTest() : machine(pc::profileNamed("vga")) {}
    uint8_t at(uint16_t segment, uint16_t offset) { return machine.memory().read(pc::FarPointer{segment, offset}.linear()); }
    pc::Machine machine;
};

TEST_F(LoaderTest, PspCarriesTheCommandTail) {
    pc::LoadedProgram p = pc::loadProgram(machine, machine.dos(), pctest::mzFile(imageOf(100), {}), " /VGA x");
    EXPECT_EQ(at(p.pspSegment, 0x00), 0xCD);
    EXPECT_EQ(at(p.pspSegment, 0x01), 0x20);
    EXPECT_EQ(at(p.pspSegment, 0x80), 7);
    std::string tail;
    for (uint16_t i = 0; i < 7; ++i) tail += static_cast<char>(at(p.pspSegment, 0x81 + i));
    EXPECT_EQ(tail, " /VGA x");
    EXPECT_EQ(at(p.pspSegment, 0x88), 0x0D);
    pc::Registers r{0x6200};
    machine.callVector(0x21, r);
    EXPECT_EQ(r.bx, p.pspSegment);
}

// DOS gives the program the largest block, up to the video memory: its
// header in the paragraph before the PSP, its end in the PSP's word at 2.
TEST_F(LoaderTest, ProgramOwnsTheBlockUpToTheVideoMemory) {
    pc::LoadedProgram p = pc::loadProgram(machine, machine.dos(), pctest::mzFile(imageOf(100), {}), "");
    EXPECT_EQ(machine.memory().readWord({p.pspSegment, 0x02}), 0xA000);
    auto header = static_cast<uint16_t>(p.pspSegment - 1);
    EXPECT_EQ(at(header, 0), 'Z');
    EXPECT_EQ(machine.memory().readWord({header, 1}), p.pspSegment) << "owner";
    EXPECT_EQ(machine.memory().readWord({header, 3}), 0xA000 - p.pspSegment) << "size in paragraphs";
}

// The header's extra paragraphs size the block: the maximum where memory
// holds it, never less than the minimum; the rest stays free for INT 21h 48h.
struct BlockSize {
    const char* name;
    uint16_t minExtra, maxExtra;
    uint16_t paragraphs;  // of the block, PSP included; 0: up to the video memory
};

void PrintTo(const BlockSize& b, std::ostream* os) { *os << b.name; }

class ProgramBlockSize : public testing::TestWithParam<BlockSize> {};

TEST_P(ProgramBlockSize, FollowsTheHeadersMinimumAndMaximum) {
    pc::Machine machine(pc::profileNamed("vga"));
    MzFields fields;
    fields.minExtra = GetParam().minExtra;
    fields.maxExtra = GetParam().maxExtra;
    pc::LoadedProgram p = pc::loadProgram(machine, machine.dos(), pctest::mzFile(imageOf(100), fields), "");  // 7 paragraphs
    uint16_t end = machine.memory().readWord({p.pspSegment, 2});
    uint16_t expectedEnd = GetParam().paragraphs == 0 ? 0xA000 : static_cast<uint16_t>(p.pspSegment + GetParam().paragraphs);
    EXPECT_EQ(end, expectedEnd);
    pc::Registers r{0x4800};
    r.bx = 0x100;
    machine.callVector(0x21, r);
    if (end == 0xA000) {
        EXPECT_EQ(r.bx, 0) << "no memory is left behind the program's block";
    } else {
        EXPECT_EQ(r.ax, end + 1) << "the memory behind the block is free";
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, ProgramBlockSize,
                         testing::Values(BlockSize{"AllThereIs", 0, 0xFFFF, 0}, BlockSize{"JustTheImage", 0, 0, 0x17},
                                         BlockSize{"ImageAndMaximum", 0, 0x20, 0x37},
                                         BlockSize{"MinimumOverMaximum", 0x10, 0, 0x27},
                                         BlockSize{"MaximumBeyondMemory", 0x100, 0xF000, 0}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(LoaderTest, EmptyTailIsJustTheCarriageReturn) {
    pc::LoadedProgram p = pc::loadProgram(machine, machine.dos(), pctest::mzFile(imageOf(16), {}), "");
    EXPECT_EQ(at(p.pspSegment, 0x80), 0);
    EXPECT_EQ(at(p.pspSegment, 0x81), 0x0D);
}

TEST_F(LoaderTest, ImageFollowsThePspAndRegistersAreRelocated) {
    MzFields fields;
    fields.headerParagraphs = 4;  // 64 bytes of header: the image starts at file offset 40h
    fields.ss = 0x30;
    fields.sp = 0x0200;
    fields.cs = 0x01;
    fields.ip = 0x0010;
    std::vector<uint8_t> image = imageOf(0x500);
    pc::LoadedProgram p = pc::loadProgram(machine, machine.dos(), pctest::mzFile(image, fields), "");
    EXPECT_EQ(p.imageSegment, p.pspSegment + 0x10);
    EXPECT_EQ(p.imageLength, image.size());
    EXPECT_EQ(p.headerStackSegment, 0x30);
    EXPECT_EQ(p.stack, (pc::FarPointer{static_cast<uint16_t>(p.imageSegment + 0x30), 0x0200}));
    EXPECT_EQ(p.entry, (pc::FarPointer{static_cast<uint16_t>(p.imageSegment + 0x01), 0x0010}));
    for (uint16_t i : std::initializer_list<uint16_t>{0, 1, 0x4FF}) EXPECT_EQ(at(p.imageSegment, i), image[i]) << i;
}

// Only the module the header describes is loaded, not what follows it.
TEST_F(LoaderTest, BytesBeyondTheModuleStayOut) {
    std::vector<uint8_t> file = pctest::mzFile(imageOf(0x20), {});
    file.resize(file.size() + 0x40, 0xAB);
    pc::LoadedProgram p = pc::loadProgram(machine, machine.dos(), file, "");
    EXPECT_EQ(p.imageLength, 0x20u);
    EXPECT_EQ(at(p.imageSegment, 0x20), 0x00);
}

TEST_F(LoaderTest, RelocationsAddTheLoadSegment) {
    MzFields fields;
    fields.relocations = 1;
    fields.relocationTable = 0x1C;
    std::vector<uint8_t> file = pctest::mzFile({0x00, 0x00, 0x34, 0x12}, fields);
    file[0x1C] = 0x02;  // offset 2, segment 0
    pc::LoadedProgram p = pc::loadProgram(machine, machine.dos(), file, "");
    EXPECT_EQ(machine.memory().readWord({p.imageSegment, 2}), static_cast<uint16_t>(0x1234 + p.imageSegment));
}

struct Refusal {
    const char* name;
    std::vector<uint8_t> file;
    const char* messagePart;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

std::vector<uint8_t> withWord(std::vector<uint8_t> file, size_t at, uint16_t value) {
    base::writeWord(file, at, value);
    return file;
}

std::vector<Refusal> refusals() {
    std::vector<uint8_t> good = pctest::mzFile(imageOf(1000), {});
    std::vector<uint8_t> notMz = good;
    notMz[0] = 'N';
    MzFields hugeStack;
    hugeStack.minExtra = 0xA000;
    MzFields relocs;
    relocs.relocations = 1;
    std::vector<uint8_t> badRelocation = pctest::mzFile(imageOf(16), relocs);
    badRelocation = withWord(badRelocation, 0x1C, 0x0100);  // offset 100h: outside a 16-byte image
    return {
        {"Empty", {}, "\"MZ\" signature"},
        {"ShortHeader", {'M', 'Z', 0, 0}, "truncated MZ header"},
        {"NoSignature", notMz, "\"MZ\" signature"},
        {"PagesBeyondTheFile", withWord(good, 4, 9), "file is truncated"},
        {"LastPageBeyondTheFile", withWord(good, 2, 0x1FF), "file is truncated"},
        {"HeaderBiggerThanTheModule", withWord(good, 8, 0x100), "header"},
        {"TooBigForMemory", pctest::mzFile(imageOf(1000), hugeStack), "memory"},
        {"RelocationOutsideTheImage", badRelocation, "relocation"},
    };
}

class LoadRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(LoadRefusal, NamesTheProblem) {
    pc::Machine machine(pc::profileNamed("vga"));
    try {
        pc::loadProgram(machine, machine.dos(), GetParam().file, "");
        FAIL() << "loaded";
    } catch (const pc::LoadError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().messagePart), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadRefusal, testing::ValuesIn(refusals()),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(LoaderTest, TailLongerThan126CharactersIsRefused) {
    std::vector<uint8_t> file = pctest::mzFile(imageOf(16), {});
    EXPECT_NO_THROW(pc::loadProgram(machine, machine.dos(), file, std::string(126, 'a')));
    EXPECT_THROW(pc::loadProgram(machine, machine.dos(), file, std::string(127, 'a')), std::invalid_argument);
}

}  // namespace
