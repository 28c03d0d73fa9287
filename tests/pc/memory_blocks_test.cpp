// Block accesses to memory: the same memory contents, virtual time and audit
// counts as the same bytes accessed one at a time, wherever the block lies.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pc/adapters/ega_vga.h"
#include "pc/adapters/vga_ports.h"
#include "pc/machine/machine.h"
#include "services.h"

namespace {

using namespace pc::vga_ports;
using pc::FarPointer;
using pc::Machine;
using pctest::interrupt;
using PortWrites = std::vector<std::pair<uint16_t, uint8_t>>;

void writePorts(Machine& m, const PortWrites& writes) {
    for (auto [port, value] : writes) m.io().out(port, value);
}

std::vector<uint8_t> pattern(uint32_t count, uint8_t seed) {
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 37 + (i >> 8));
    return bytes;
}

// Everything a block access can change, for comparison.
struct MachineState {
    std::vector<uint8_t> ram;
    std::vector<uint8_t> video;  // what the adapter gives back, A0000h-BFFFFh
    std::vector<uint8_t> planes;  // EGA/VGA memory, all planes
    pc::Nanoseconds now;
    uint64_t ramReadsOutsideProgram, ramWrites;
};

MachineState stateOf(Machine& m) {
    MachineState s;
    s.ram.assign(m.memory().ram(0), m.memory().ram(0) + pc::MemoryBus::Size);
    s.video.resize(pc::MemoryBus::VideoEnd - pc::MemoryBus::VideoStart);
    if (pc::EgaVga* ega = m.egaVga()) {
        s.planes.assign(ega->memory().begin(), ega->memory().end());
    } else {
        m.adapter().readMemoryBlock(pc::MemoryBus::VideoStart, s.video.data(), static_cast<uint32_t>(s.video.size()));
    }
    s.now = m.now();
    s.ramReadsOutsideProgram = m.record().ramReadsOutsideProgram;
    s.ramWrites = m.record().ramWrites;
    return s;
}

// ---- Machine blocks against single bytes -------------------------------------------

enum class Op { Write, Fill, Read, Copy };

struct BlockCase {
    const char* name;
    const char* profile;
    uint8_t mode;
    PortWrites ports;
    Op op;
    FarPointer to, from;  // `from` for Read and Copy
    uint32_t count;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class MachineBlockTest : public testing::TestWithParam<BlockCase> {
protected:
    // Two identical machines, RAM and video memory seeded with the same bytes.
    static std::unique_ptr<Machine> preparedMachine(const BlockCase& c) {
        auto m = std::make_unique<Machine>(pc::profileNamed(c.profile));
        m->videoBios().setMode(c.mode);
        writePorts(*m, c.ports);
        m->setProgramArea({0x20000, 0x20100});
        for (FarPointer at : {c.to, c.from}) {
            std::vector<uint8_t> seed = pattern(c.count + 32, 0x11);
            for (uint32_t i = 0; i < seed.size(); ++i)
                m->memory().write(at.plus(static_cast<uint32_t>(i - 16)).linear(), seed[i]);
        }
        m->memory().read(c.to.linear());  // something in the latches
        return m;
    }
};

TEST_P(MachineBlockTest, BlockHasTheEffectAndCostOfItsBytes) {
    const BlockCase& c = GetParam();
    auto blocks = preparedMachine(c), bytes = preparedMachine(c);
    std::vector<uint8_t> source = pattern(c.count, 0x80);
    std::vector<uint8_t> readByBlock(c.count), readByBytes(c.count);
    switch (c.op) {
        case Op::Write:
            blocks->writeBlock(c.to, source.data(), c.count);
            for (uint32_t i = 0; i < c.count; ++i) bytes->writeByte(c.to.plus(i), source[i]);
            break;
        case Op::Fill:
            blocks->fillBlock(c.to, 0x3C, c.count);
            for (uint32_t i = 0; i < c.count; ++i) bytes->writeByte(c.to.plus(i), 0x3C);
            break;
        case Op::Read:
            blocks->readBlock(c.from, readByBlock.data(), c.count);
            for (uint32_t i = 0; i < c.count; ++i) readByBytes[i] = bytes->readByte(c.from.plus(i));
            break;
        case Op::Copy:
            blocks->copyBlock(c.to, c.from, c.count);
            for (uint32_t i = 0; i < c.count; ++i) bytes->writeByte(c.to.plus(i), bytes->readByte(c.from.plus(i)));
            break;
    }
    EXPECT_EQ(readByBlock, readByBytes);
    MachineState a = stateOf(*blocks), b = stateOf(*bytes);
    EXPECT_TRUE(a.ram == b.ram) << "RAM differs";
    EXPECT_TRUE(a.video == b.video) << "video memory differs";
    EXPECT_TRUE(a.planes == b.planes) << "planes differ";
    EXPECT_EQ(a.now, b.now);
    EXPECT_EQ(a.ramReadsOutsideProgram, b.ramReadsOutsideProgram);
    EXPECT_EQ(a.ramWrites, b.ramWrites);
}

const PortWrites NoPorts;
// Graphics controller 06h = 01h: graphics, memory map 0, the 128 KB window
// at A0000h, so B0000h reaches plane offset 0 again.
const PortWrites Window128K = {{GraphicsIndex, 0x06}, {GraphicsData, 0x01}};
const PortWrites MapMask5 = {{SequencerIndex, 0x02}, {SequencerData, 0x05}};
const PortWrites XorFunction = {{GraphicsIndex, 0x03}, {GraphicsData, 0x18}};
const PortWrites HerculesPageOne = {{0x3BF, 0x03}};
// The ET4000 key, then read bank 3 and write bank 4 of its 512 KB.
const PortWrites Et4000Banks34 = {{0x3BF, 0x03}, {0x3D8, 0xA0}, {0x3CD, 0x34}};
// The last 4 KB of the 512 KB, through Paradise's 4 KB bank steps: the
// window runs past the end of memory to its start.
const PortWrites ParadiseLast4K = {{GraphicsIndex, 0x0F}, {GraphicsData, 0x05}, {GraphicsIndex, 0x09}, {GraphicsData, 0x7F}};

INSTANTIATE_TEST_SUITE_P(
    Ranges, MachineBlockTest,
    testing::Values(
        BlockCase{"RamOffsetWrapsAtFFFF", "vga", 0x13, NoPorts, Op::Write, {0x3000, 0xFFF0}, {}, 0x40},
        BlockCase{"RamIntoVideoAtA0000", "vga", 0x13, NoPorts, Op::Write, {0x9FF0, 0x00F0}, {}, 0x40},
        BlockCase{"VideoIntoRomAtC0000", "vga", 0x13, Window128K, Op::Fill, {0xBFFF, 0x0000}, {}, 0x40},
        BlockCase{"RomIntoRamAtC8000", "vga", 0x13, NoPorts, Op::Read, {}, {0xC7FF, 0x0000}, 0x40},
        BlockCase{"RomPastTheCardsImage", "ega", 0x10, NoPorts, Op::Read, {}, {0xC3FF, 0x0000}, 0x40},
        BlockCase{"AddressSpaceWrapsAt1MB", "vga", 0x13, NoPorts, Op::Write, {0xFFFF, 0x0000}, {}, 0x40},
        BlockCase{"ReadsAcrossTheProgramsEnd", "vga", 0x13, NoPorts, Op::Read, {}, {0x2000, 0x00F0}, 0x40},
        BlockCase{"ChainedUnaligned", "vga", 0x13, NoPorts, Op::Write, {0xA000, 0x0101}, {}, 333},
        BlockCase{"ChainedWholeSegment", "vga", 0x13, NoPorts, Op::Fill, {0xA000, 0x0000}, {}, 0x10000},
        BlockCase{"ChainedSomePlanes", "vga", 0x13, MapMask5, Op::Write, {0xA000, 0x0102}, {}, 77},
        BlockCase{"PlaneOffsetWrapsIn128KWindow", "vga", 0x13, Window128K, Op::Write, {0xAFFF, 0x0008}, {}, 0x20},
        BlockCase{"PlanarSomePlanes", "vga", 0x12, MapMask5, Op::Write, {0xA000, 0x00F0}, {}, 80},
        BlockCase{"PlanarThroughTheLatches", "vga", 0x12, XorFunction, Op::Copy, {0xA000, 0x0200}, {0x2000, 0x0000}, 80},
        BlockCase{"PlanarReadMap", "vga", 0x12, NoPorts, Op::Read, {}, {0xA000, 0xFFF0}, 0x20},
        BlockCase{"PastTheEndOfTheWindow", "vga", 0x12, NoPorts, Op::Write, {0xA000, 0xFFF0}, {}, 0x20},
        BlockCase{"OddEvenText", "vga", 0x03, NoPorts, Op::Write, {0xB800, 0x0011}, {}, 41},
        BlockCase{"VideoToVideo", "vga", 0x12, NoPorts, Op::Copy, {0xA000, 0x0100}, {0xA000, 0x0000}, 0x180},
        BlockCase{"BankedWindowWrite", "et4000", 0x2E, Et4000Banks34, Op::Write, {0xA000, 0x0101}, {}, 0x2003},
        BlockCase{"BankedWindowRead", "et4000", 0x2E, Et4000Banks34, Op::Read, {}, {0xA000, 0xFF00}, 0x100},
        BlockCase{"BankedWindowCopy", "et4000", 0x2E, Et4000Banks34, Op::Copy, {0xA000, 0x0200}, {0xA000, 0x0000}, 0x180},
        BlockCase{"BankedWindowPastTheEndOfMemory", "paradise", 0x5F, ParadiseLast4K, Op::Write, {0xA000, 0x0F00}, {}, 0x300},
        BlockCase{"BankedWindowOnePlane", "oak", 0x53, MapMask5, Op::Write, {0xA000, 0x0101}, {}, 0x41},
        BlockCase{"VideoToRam", "vga", 0x13, NoPorts, Op::Copy, {0x2000, 0x0000}, {0xA000, 0x0003}, 0x81},
        BlockCase{"RamOverlappingAbove", "vga", 0x13, NoPorts, Op::Copy, {0x3000, 0x0003}, {0x3000, 0x0000}, 0x40},
        BlockCase{"RamOverlappingBelow", "vga", 0x13, NoPorts, Op::Copy, {0x3000, 0x0000}, {0x3000, 0x0003}, 0x40},
        BlockCase{"CopySourceWrapsAlone", "vga", 0x13, NoPorts, Op::Copy, {0x4000, 0x0000}, {0x3000, 0xFFE0}, 0x40},
        BlockCase{"CgaMemoryRepeats", "cga", 0x06, NoPorts, Op::Write, {0xB800, 0x3FF0}, {}, 0x4020},
        BlockCase{"CgaFromUndecodedB0000", "cga", 0x06, NoPorts, Op::Fill, {0xB7FF, 0x0000}, {}, 0x20},
        BlockCase{"HerculesPageOneSwitchedOff", "hercules", 0x07, NoPorts, Op::Write, {0xB7FF, 0x0000}, {}, 0x20},
        BlockCase{"HerculesPageOne", "hercules", 0x07, HerculesPageOne, Op::Read, {}, {0xB7FF, 0x0008}, 0x20}),
    [](const testing::TestParamInfo<BlockCase>& tested) { return std::string(tested.param.name); });

// ---- Adapter blocks against the adapter's single accesses ------------------------------

struct AdapterCase {
    const char* name;
    const char* profile;
    uint8_t mode;
    PortWrites ports;
    uint32_t address;
    uint32_t count;
};

void PrintTo(const AdapterCase& c, std::ostream* os) { *os << c.name; }

// Single accesses as the bus made them before there were blocks: only where
// the adapter decodes, open bus elsewhere.
void writeByBytes(pc::VideoAdapter& a, uint32_t address, const std::vector<uint8_t>& bytes) {
    for (uint32_t i = 0; i < bytes.size(); ++i)
        if (a.decodesMemory(address + i)) a.writeMemory(address + i, bytes[i]);
}

std::vector<uint8_t> readByBytes(pc::VideoAdapter& a, uint32_t address, uint32_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = a.decodesMemory(address + i) ? a.readMemory(address + i) : pc::VideoAdapter::OpenBus;
    return bytes;
}

class AdapterBlockTest : public testing::TestWithParam<AdapterCase> {
protected:
    static std::unique_ptr<Machine> preparedMachine(const AdapterCase& c) {
        auto m = std::make_unique<Machine>(pc::profileNamed(c.profile));
        m->videoBios().setMode(c.mode);
        writeByBytes(m->adapter(), c.address - 16, pattern(c.count + 32, 0x11));
        writePorts(*m, c.ports);
        m->adapter().readMemory(c.address);  // something in the latches
        return m;
    }
    // The latches, made visible: with a bit mask of 00h a write stores them.
    static void storeLatches(Machine& m) {
        writePorts(m, {{SequencerIndex, 0x02}, {SequencerData, 0x0F}, {GraphicsIndex, 0x08}, {GraphicsData, 0x00}});
        m.adapter().writeMemory(0xA0000 + 0xFFFF, 0);
    }
};

TEST_P(AdapterBlockTest, BlockWriteStoresWhatSingleWritesStore) {
    const AdapterCase& c = GetParam();
    auto blocks = preparedMachine(c), bytes = preparedMachine(c);
    std::vector<uint8_t> source = pattern(c.count, 0x80);
    blocks->adapter().writeMemoryBlock(c.address, source.data(), c.count);
    writeByBytes(bytes->adapter(), c.address, source);
    EXPECT_TRUE(stateOf(*blocks).planes == stateOf(*bytes).planes);
    EXPECT_EQ(readByBytes(blocks->adapter(), c.address, c.count), readByBytes(bytes->adapter(), c.address, c.count));
}

TEST_P(AdapterBlockTest, BlockReadGivesWhatSingleReadsGiveAndLeavesTheSameLatches) {
    const AdapterCase& c = GetParam();
    auto blocks = preparedMachine(c), bytes = preparedMachine(c);
    std::vector<uint8_t> read(c.count);
    blocks->adapter().readMemoryBlock(c.address, read.data(), c.count);
    EXPECT_EQ(read, readByBytes(bytes->adapter(), c.address, c.count));
    storeLatches(*blocks);
    storeLatches(*bytes);
    EXPECT_TRUE(stateOf(*blocks).planes == stateOf(*bytes).planes);
}

const PortWrites MapMaskB = {{SequencerIndex, 0x02}, {SequencerData, 0x0B}};
const PortWrites ReadMap2 = {{GraphicsIndex, 0x04}, {GraphicsData, 0x02}};
const PortWrites SetResetOn = {{GraphicsIndex, 0x00}, {GraphicsData, 0x05}, {GraphicsIndex, 0x01}, {GraphicsData, 0x03}};
const PortWrites BitMask0F = {{GraphicsIndex, 0x08}, {GraphicsData, 0x0F}};
const PortWrites Rotate3 = {{GraphicsIndex, 0x03}, {GraphicsData, 0x03}};
const PortWrites Chain4MapMask6 = {{SequencerIndex, 0x02}, {SequencerData, 0x06}};

INSTANTIATE_TEST_SUITE_P(
    Settings, AdapterBlockTest,
    testing::Values(AdapterCase{"ChainedAligned", "vga", 0x13, NoPorts, 0xA0140, 320},
                    AdapterCase{"ChainedUnaligned", "vga", 0x13, NoPorts, 0xA0143, 29},
                    AdapterCase{"ChainedSomePlanes", "vga", 0x13, Chain4MapMask6, 0xA0101, 64},
                    AdapterCase{"ChainedIn128KWindow", "vga", 0x13, Window128K, 0xAFFF8, 0x20},
                    AdapterCase{"PlanarAllPlanes", "vga", 0x12, NoPorts, 0xA0050, 80},
                    AdapterCase{"PlanarSeveralPlanes", "vga", 0x12, MapMaskB, 0xA0050, 80},
                    AdapterCase{"PlanarReadMap", "vga", 0x12, ReadMap2, 0xA1000, 80},
                    AdapterCase{"PlanarSetReset", "vga", 0x12, SetResetOn, 0xA0050, 80},
                    AdapterCase{"PlanarBitMask", "vga", 0x12, BitMask0F, 0xA0050, 80},
                    AdapterCase{"PlanarRotate", "vga", 0x12, Rotate3, 0xA0050, 80},
                    AdapterCase{"PlanarXor", "vga", 0x12, XorFunction, 0xA0050, 80},
                    AdapterCase{"PlanarPastTheWindow", "vga", 0x12, NoPorts, 0xAFFF0, 0x20},
                    AdapterCase{"EgaPlanar", "ega", 0x10, MapMaskB, 0xA0050, 80},
                    AdapterCase{"OddEvenText", "vga", 0x03, NoPorts, 0xB8011, 41},
                    AdapterCase{"OddEvenSomePlanes", "vga", 0x03, MapMaskB, 0xB8010, 40},
                    AdapterCase{"EgaOddEven", "ega", 0x03, NoPorts, 0xB8011, 41}),
    [](const testing::TestParamInfo<AdapterCase>& tested) { return std::string(tested.param.name); });

// The adapter keeps what its registers and window make of a block store
// until one of them changes: each change must reach the next store, whether
// it came through a port or through the VESA BIOS moving the window.
TEST(BlockStoresAfterChanges, FollowEachWindowMoveAndRegisterWrite) {
    struct Change {
        const char* name;
        std::function<void(Machine&)> apply;
    };
    auto ports = [](PortWrites writes) { return [writes](Machine& m) { writePorts(m, writes); }; };
    auto window = [](uint16_t units) {
        return [units](Machine& m) { interrupt(m, 0x10, {0x4F05, 0x0000, 0, units}); };
    };
    const Change changes[] = {
        {"window moved by the VESA BIOS", window(1)},
        {"map mask 5", ports(MapMask5)},
        {"all planes again", ports({{SequencerIndex, 0x02}, {SequencerData, 0x0F}})},
        {"bit mask 0F", ports(BitMask0F)},
        {"bit mask FF again", ports({{GraphicsIndex, 0x08}, {GraphicsData, 0xFF}})},
        {"window moved back", window(0)},
        {"IBM chain 4 (doubleword mode)", ports({{ColourCrtc.index, 0x14}, {ColourCrtc.data, 0x40}})},
    };
    Machine blocks(pc::profileNamed("vesa")), bytes(pc::profileNamed("vesa"));
    for (Machine* m : {&blocks, &bytes}) interrupt(*m, 0x10, {0x4F02, 0x101});
    uint8_t seed = 0;
    for (const Change& change : changes) {
        std::vector<uint8_t> source = pattern(0x40, seed += 0x21);
        blocks.adapter().writeMemoryBlock(0xA0100, source.data(), 0x40);
        writeByBytes(bytes.adapter(), 0xA0100, source);
        change.apply(blocks);
        change.apply(bytes);
        source = pattern(0x40, seed += 0x21);
        blocks.adapter().writeMemoryBlock(0xA0100, source.data(), 0x40);
        writeByBytes(bytes.adapter(), 0xA0100, source);
        ASSERT_TRUE(stateOf(blocks).planes == stateOf(bytes).planes) << "after: " << change.name;
    }
}

// ---- What the counts and times come to -------------------------------------------------

class MachineBlockFacts : public testing::Test {
protected:
    MachineBlockFacts() : machine(pc::profileNamed("vga")) {
        machine.videoBios().setMode(0x13);
        machine.setProgramArea({0x20000, 0x20100});
    }
    Machine machine;
};

// 16 bytes below A0000h at the RAM price, 16 above it at the video price.
TEST_F(MachineBlockFacts, ABlockIntoVideoMemoryPaysEachSidesPrice) {
    std::vector<uint8_t> bytes = pattern(32, 1);
    pc::Nanoseconds start = machine.now();
    machine.writeBlock({0x9FFF, 0x0000}, bytes.data(), 32);
    EXPECT_EQ(machine.now() - start, 16 * pc::cost::RamByte + 16 * pc::cost::VideoByte);
    EXPECT_EQ(machine.record().ramWrites, 16u);
    EXPECT_EQ(*machine.memory().ram(0x9FFFF), bytes[15]);
    EXPECT_EQ(machine.egaVga()->planeByte(1, 0x0000), bytes[17]);
}

TEST_F(MachineBlockFacts, ReadsCountOnlyTheBytesOutsideTheProgram) {
    uint8_t buffer[0x200];
    machine.readBlock({0x2000, 0x0080}, buffer, 0x200);  // 20080h-2027Fh
    EXPECT_EQ(machine.record().ramReadsOutsideProgram, 0x180u);
    machine.readBlock({0x1FFF, 0x0008}, buffer, 0x10);  // 8 below, 8 inside
    EXPECT_EQ(machine.record().ramReadsOutsideProgram, 0x188u);
}

// A line copied into video memory as one operation, the way a picture's
// lines reach the screen: every byte read outside the program counts, one
// by one, however much of the line lies in the image, and the time and the
// screen come out as for any copy.
TEST_F(MachineBlockFacts, ALineIntoVideoMemoryCountsEachReadOutsideTheProgram) {
    struct Case {
        const char* name;
        FarPointer from;
        uint32_t count;
        uint64_t readsOutside;
    };
    const Case cases[] = {
        {"inside the image", {0x2000, 0x0000}, 0x100, 0},
        {"ending with the image", {0x2000, 0x00C0}, 0x40, 0},
        {"running 30h past its end", {0x2000, 0x00F0}, 0x40, 0x30},
        {"starting 8 below it", {0x1FFF, 0x0008}, 0x40, 8},
        {"wholly above it", {0x3000, 0x0000}, 0x40, 0x40},
    };
    // Once an operation has ended, the next key's time is known, as in a run.
    machine.finishOperation(0);
    uint8_t seed = 0;
    for (const Case& c : cases) {
        std::vector<uint8_t> line = pattern(c.count, seed += 0x35);
        std::memcpy(machine.memory().ram(c.from.linear()), line.data(), c.count);
        uint64_t readsBefore = machine.record().ramReadsOutsideProgram;
        pc::Nanoseconds start = machine.now();
        machine.copyBlockAndFinish({0xA000, 0x0000}, c.from, c.count, pc::cost::Instruction);
        EXPECT_EQ(machine.record().ramReadsOutsideProgram - readsBefore, c.readsOutside) << c.name;
        EXPECT_EQ(machine.now() - start, c.count * (pc::cost::RamByte + pc::cost::VideoByte) + pc::cost::Instruction)
            << c.name;
        std::vector<uint8_t> shown(c.count);
        machine.memory().read(0xA0000, shown.data(), c.count);
        EXPECT_EQ(shown, line) << c.name;
    }
}

// An ascending byte copy into a destination just above its source repeats
// the first bytes, as REP MOVSB does.
TEST_F(MachineBlockFacts, OverlappingCopyUpwardRepeatsTheSource) {
    uint8_t* ram = machine.memory().ram(0x30000);
    const uint8_t start[3] = {7, 8, 9};
    std::memcpy(ram, start, 3);
    machine.copyBlock({0x3000, 0x0003}, {0x3000, 0x0000}, 9);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ram[i], start[i % 3]) << i;
}

}  // namespace
