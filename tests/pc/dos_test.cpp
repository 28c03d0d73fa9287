// The DOS services through INT 21h and INT 20h with registers, as a
// program calls them: console output, keys, the version, the memory
// control blocks, ending, and the functions this DOS does not provide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mz_files.h"
#include "pc/dos/loader.h"
#include "pc/machine/machine.h"
#include "services.h"

namespace {

using pc::Registers;
using pctest::interrupt;

constexpr uint16_t CarryFlag = 0x0001, ZeroFlag = 0x0040;

class DosTest : public testing::Test {
protected:
    DosTest() : machine(pc::profileNamed("vga")) {}

    Registers dos(Registers r) { return interrupt(machine, 0x21, r); }
    Registers withEs(Registers r, uint16_t es) {
        r.es = es;
        return r;
    }

    pc::Machine machine;
};

// ---- Console output ------------------------------------------------------------------

// 40h writes CX bytes from DS:DX to handles 1 and 2, both the console, into
// the one output stream in order; code page 437 bytes stay as they are.
TEST_F(DosTest, WriteToStandardOutputAndErrorAndABadHandle) {
    pctest::poke(machine, {pctest::BufferSegment, 0x10}, "out\xC9\xCD\xBB");
    pctest::poke(machine, {pctest::BufferSegment, 0x20}, "err\r\n");
    Registers out{0x4000, 1, 6, 0x10, 0, 0, 0, pctest::BufferSegment, 0, CarryFlag};
    Registers afterOut = dos(out);
    EXPECT_EQ(afterOut.ax, 6) << "bytes written";
    EXPECT_FALSE(afterOut.carry());
    Registers afterErr = dos({0x4000, 2, 5, 0x20, 0, 0, 0, pctest::BufferSegment});
    EXPECT_EQ(afterErr.ax, 5);
    EXPECT_EQ(machine.dos().output(), "out\xC9\xCD\xBB" "err\r\n");

    Registers bad = dos({0x4000, 5, 3, 0x10, 0, 0, 0, pctest::BufferSegment});
    EXPECT_TRUE(bad.carry());
    EXPECT_EQ(bad.ax, 6) << "invalid handle";
    EXPECT_EQ(machine.dos().output(), "out\xC9\xCD\xBB" "err\r\n") << "nothing written";
}

// 09h reads DS:DX up to its "$", the offset wrapping inside the segment.
TEST_F(DosTest, PrintStringReadsDsDxUpToTheDollar) {
    pctest::poke(machine, {pctest::BufferSegment, 0xFFFE}, "AB");
    pctest::poke(machine, {pctest::BufferSegment, 0x0000}, "C$D");
    dos({0x0900, 0, 0, 0xFFFE, 0, 0, 0, pctest::BufferSegment});
    EXPECT_EQ(machine.dos().output(), "ABC");
}

TEST_F(DosTest, PrintStringWithoutADollarInItsSegmentFaults) {
    pctest::poke(machine, {pctest::BufferSegment, 0}, std::string(0x10000, 'x'));
    try {
        dos({0x0900, 0, 0, 0x1234, 0, 0, 0, pctest::BufferSegment});
        FAIL() << "no fault";
    } catch (const pc::MachineFault& e) {
        EXPECT_NE(std::string(e.what()).find("09h"), std::string::npos) << e.what();
    }
    EXPECT_EQ(machine.dos().output(), "");
}

// 02h and 06h write DL; 06h with DL FFh reads a key without waiting.
TEST_F(DosTest, CharacterOutputAndDirectConsoleInput) {
    dos({0x0200, 0, 0, 'h'});
    dos({0x0600, 0, 0, 'i'});
    EXPECT_EQ(machine.dos().output(), "hi");

    Registers none = dos({0x06AA, 0, 0, 0x00FF});
    EXPECT_TRUE(none.flags & ZeroFlag) << "no key";
    EXPECT_EQ(none.al(), 0);

    machine.keyboardBuffer().push(0x1E61);  // a
    machine.keyboardBuffer().push(0x3B00);  // F1: character 0, then its scan code
    std::vector<uint8_t> read;
    for (int i = 0; i < 3; ++i) {
        Registers r = dos({0x0600, 0, 0, 0x00FF, 0, 0, 0, 0, 0, ZeroFlag});
        EXPECT_FALSE(r.flags & ZeroFlag) << i;
        read.push_back(r.al());
    }
    EXPECT_EQ(read, (std::vector<uint8_t>{'a', 0x00, 0x3B}));
    EXPECT_TRUE(dos({0x0600, 0, 0, 0x00FF}).flags & ZeroFlag) << "the buffer is empty again";
    EXPECT_EQ(machine.dos().output(), "hi") << "input echoes nothing";
}

// DOS 5.0: AL major, AH minor, BH the OEM, BL:CX the serial number.
TEST_F(DosTest, VersionIsDos5) {
    Registers r = dos({0x3000, 0xFFFF, 0xFFFF});
    EXPECT_EQ(r.al(), 5);
    EXPECT_EQ(r.ah(), 0);
    EXPECT_EQ(r.bh(), 0xFF);
    EXPECT_EQ(r.bl(), 0);
    EXPECT_EQ(r.cx, 0);
}

// ---- Ending and what this DOS lacks ------------------------------------------------------

TEST_F(DosTest, TerminateGivesItsReturnCodeAndInt20hGivesZero) {
    struct Case {
        uint8_t vector;
        uint16_t ax;
        uint8_t code;
    };
    for (Case c : {Case{0x21, 0x4C07, 7}, Case{0x21, 0x4CFF, 0xFF}, Case{0x20, 0x4C07, 0}}) {
        try {
            interrupt(machine, c.vector, {c.ax});
            ADD_FAILURE() << "returned";
        } catch (const pc::ProgramEnded& end) {
            EXPECT_EQ(end.returnCode, c.code) << int(c.vector);
        }
    }
}

TEST_F(DosTest, AnyOtherFunctionEndsTheRunNamingIt) {
    for (auto [ax, name] : {std::pair{0x3D00, "3Dh"}, std::pair{0x0100, "01h"}, std::pair{0xFF00, "FFh"}}) {
        try {
            dos({static_cast<uint16_t>(ax)});
            ADD_FAILURE() << name << " returned";
        } catch (const pc::MachineFault& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("INT 21h function ") + name + " is not provided by the simulated DOS");
        }
    }
}

// ---- Memory control blocks ----------------------------------------------------------------

struct Block {
    uint16_t header;
    char type;
    uint16_t owner, size;
    bool operator==(const Block&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Block& b) {
    char text[48];
    std::snprintf(text, sizeof text, "{%04X %c owner %04X size %04X}", b.header, b.type, b.owner, b.size);
    return os << text;
}

// The chain as memory holds it, read from DOS's first header on.
std::vector<Block> chain(pc::Machine& machine) {
    std::vector<Block> blocks;
    uint16_t at = pc::Dos::FirstMemoryBlock;
    for (int guard = 0; guard < 100; ++guard) {
        pc::MemoryBus& memory = machine.memory();
        Block b{at, static_cast<char>(memory.read(at * 16u)), memory.readWord({at, 1}), memory.readWord({at, 3})};
        blocks.push_back(b);
        if (b.type != 'M') break;
        at = static_cast<uint16_t>(at + 1 + b.size);
    }
    return blocks;
}

// A program at 0800h owns all memory up to A000h; it shrinks its block,
// allocates two, fails to grow into a used one, frees the first and grows
// into it, the rest of the freed block left as a block of no paragraphs.
TEST_F(DosTest, MemoryBlocksAfterAllocateFreeAndResize) {
    pc::LoadedProgram program = pc::loadProgram(machine, machine.dos(), pctest::mzFile(std::vector<uint8_t>(64), {}), "");
    const uint16_t psp = program.pspSegment;
    ASSERT_EQ(psp, 0x0800);
    EXPECT_EQ(chain(machine), (std::vector<Block>{{0x0700, 'M', 0x0008, 0x00FE}, {0x07FF, 'Z', psp, 0x9800}}));
    EXPECT_EQ(dos({0x4800, 0x0010}).ax, 8) << "all memory is the program's";

    Registers shrink = dos(withEs({0x4A00, 0x0100, 0, 0, 0, 0, 0, 0, 0, CarryFlag}, psp));
    EXPECT_FALSE(shrink.carry());
    Registers first = dos({0x4800, 0x0200});
    EXPECT_FALSE(first.carry());
    EXPECT_EQ(first.ax, 0x0901);
    EXPECT_EQ(dos({0x4800, 0x0100}).ax, 0x0B02);
    EXPECT_EQ(chain(machine), (std::vector<Block>{{0x0700, 'M', 0x0008, 0x00FE},
                                                  {0x07FF, 'M', psp, 0x0100},
                                                  {0x0900, 'M', psp, 0x0200},
                                                  {0x0B01, 'M', psp, 0x0100},
                                                  {0x0C02, 'Z', 0x0000, 0x93FD}}));

    Registers grow = dos(withEs({0x4A00, 0x0300}, psp));
    EXPECT_TRUE(grow.carry());
    EXPECT_EQ(grow.ax, 8);
    EXPECT_EQ(grow.bx, 0x0100) << "the largest it could have: the next block is used";
    Registers huge = dos({0x4800, 0xFFFF});
    EXPECT_TRUE(huge.carry());
    EXPECT_EQ(huge.ax, 8);
    EXPECT_EQ(huge.bx, 0x93FD) << "the largest free block";

    EXPECT_FALSE(dos(withEs({0x4900, 0, 0, 0, 0, 0, 0, 0, 0, CarryFlag}, 0x0901)).carry());
    EXPECT_FALSE(dos(withEs({0x4A00, 0x0300}, psp)).carry());
    EXPECT_EQ(chain(machine), (std::vector<Block>{{0x0700, 'M', 0x0008, 0x00FE},
                                                  {0x07FF, 'M', psp, 0x0300},
                                                  {0x0B00, 'M', 0x0000, 0x0000},
                                                  {0x0B01, 'M', psp, 0x0100},
                                                  {0x0C02, 'Z', 0x0000, 0x93FD}}));
}

TEST_F(DosTest, BadBlockAndBrokenChain) {
    Registers bad = dos(withEs({0x4900}, 0x1234));
    EXPECT_TRUE(bad.carry());
    EXPECT_EQ(bad.ax, 9) << "no block at ES";

    uint16_t block = dos({0x4800, 0x0100}).ax;
    machine.memory().write((block + 0x0100) * 16u, 'X');  // the header behind it
    Registers broken = dos({0x4800, 0x0200});
    EXPECT_TRUE(broken.carry());
    EXPECT_EQ(broken.ax, 7);
    EXPECT_EQ(dos(withEs({0x4A00, 0x0200}, block)).ax, 7);
}

}  // namespace
