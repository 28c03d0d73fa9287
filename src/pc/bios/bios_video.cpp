#include "pc/bios/bios_video.h"

#include <algorithm>
#include <array>

#include "pc/adapters/ega_vga.h"
#include "pc/adapters/vga_ports.h"
#include "pc/bios/vesa_bios.h"
#include "pc/board/bios_data.h"
#include "pc/board/board.h"
#include "pc/ground/services.h"

namespace pc {

using namespace vga_ports;

namespace {

constexpr int TextRows = 25;
constexpr uint16_t BlankCell = 0x0720;

constexpr uint8_t PaletteAddressSource = 0x20;
constexpr uint8_t SequencerSyncReset = 0x01, SequencerRunning = 0x03;
constexpr uint8_t CrtcProtect = 0x11;

// The CGA's and MDA's mode control and the CGA's colour select, four and
// five ports above the CRTC's index port.
constexpr uint16_t ModeControlOffset = 4, ColourSelectOffset = 5;
constexpr uint8_t VideoEnable = 0x08;

// The VGA's answer to 1Bh: display combination 08h (VGA, colour display).
constexpr uint8_t FunctionalityState = 0x1B, VgaColourCombination = 0x08;

constexpr uint8_t EgaInformation = 0x10;

}  // namespace

void VideoBios::service(Registers& r) {
    static constexpr ServiceFunction<VideoBios> functions[] = {
        {0x00, &VideoBios::setModeFunction},    {0x0E, &VideoBios::teletypeFunction},
        {0x0F, &VideoBios::currentMode},        {0x10, &VideoBios::paletteFunctions},
        {0x12, &VideoBios::alternateSelect},    {0x1B, &VideoBios::functionalityState},
        {0x4F, &VideoBios::vesaFunctions},
    };
    if (!dispatchService(*this, functions, r.ah(), r)) board_.spend(cost::BiosCall);
}

void VideoBios::setModeFunction(Registers& r) { setMode(r.al()); }

void VideoBios::teletypeFunction(Registers& r) {
    board_.spend(cost::BiosCall);
    teletype(r.al());
}

void VideoBios::paletteFunctions(Registers& r) {
    static constexpr ServiceFunction<VideoBios> functions[] = {
        {0x00, &VideoBios::setPaletteRegister},
        {0x10, &VideoBios::setDacRegister},
    };
    if (!dispatchService(*this, functions, r.al(), r)) board_.spend(cost::BiosCall);
}

void VideoBios::vesaFunctions(Registers& r) { vesaBios_.service(r); }

const EgaVgaModeTable* VideoBios::egaVgaTable(uint8_t mode) const {
    if (profile_.adapter == AdapterKind::Ega) return egaModeTable(mode);
    if (profile_.adapter == AdapterKind::Vga) return vgaModeTable(mode);
    return nullptr;
}

const MotorolaModeTable* VideoBios::motorolaTable(uint8_t mode) const {
    if (profile_.adapter == AdapterKind::Cga) return cgaModeTable(mode);
    if (profile_.adapter == AdapterKind::Mda || profile_.adapter == AdapterKind::Hercules) return mdaModeTable(mode);
    return nullptr;
}

CrtcPorts VideoBios::motorolaCrtc() const { return profile_.adapter == AdapterKind::Cga ? ColourCrtc : MonochromeCrtc; }

void VideoBios::setMode(uint8_t mode) {
    board_.spend(cost::BiosCall);
    if (profile_.chip && profile_.chip->biosMode != 0 && mode == profile_.chip->biosMode)
        return setPackedMode(mode, profile_.chip->modeSet);
    const EgaVgaModeTable* egaVga = egaVgaTable(mode);
    const MotorolaModeTable* motorola = motorolaTable(mode);
    if (!egaVga && !motorola) return;
    board_.screenAboutToChange();
    board_.spend(cost::ModeSet);
    if (egaVga) {
        programEgaVga(*egaVga);
        recordMode(mode, egaVga->columns, crtcPorts(egaVga->misc).index);
    } else {
        programMotorola(*motorola);
        recordMode(mode, motorola->columns, motorolaCrtc().index);
    }
    if (board_.adapter().showsGraphics()) lastGraphicsMode_ = mode;
}

// A VBE mode number does not fit the BIOS data area's mode byte, which then
// keeps the mode before.
void VideoBios::setPackedMode(int number, std::span<const PortAccess> chipRegisters) {
    board_.screenAboutToChange();
    board_.spend(cost::ModeSet);
    const EgaVgaModeTable& table = superVgaPackedTable();
    programEgaVga(table);
    for (const PortAccess& a : chipRegisters) {
        if (a.read) {
            board_.io().in(a.port);
        } else {
            board_.io().out(a.port, a.value);
        }
    }
    egaVga_->clearMemory();
    if (number <= 0xFF) recordMode(static_cast<uint8_t>(number), table.columns, crtcPorts(table.misc).index);
    lastGraphicsMode_ = number;
}

// Sequencer held in reset while the clocks change; the CRTC's protect bit
// cleared before its registers; the attribute controller's palette address
// source set last, which turns the screen back on.
void VideoBios::programEgaVga(const EgaVgaModeTable& t) {
    IoBus& io = board_.io();
    io.out(SequencerIndex, 0);
    io.out(SequencerData, SequencerSyncReset);
    io.out(MiscWrite, t.misc);
    for (uint8_t r = 1; r <= 4; ++r) {
        io.out(SequencerIndex, r);
        io.out(SequencerData, t.sequencer[r - 1]);
    }
    io.out(SequencerIndex, 0);
    io.out(SequencerData, SequencerRunning);
    CrtcPorts crtc = crtcPorts(t.misc);
    io.out(crtc.index, CrtcProtect);
    io.out(crtc.data, 0);
    for (uint8_t r = 0; r < t.crtc.size(); ++r) {
        io.out(crtc.index, r);
        io.out(crtc.data, t.crtc[r]);
    }
    bool vga = profile_.adapter == AdapterKind::Vga;
    resetAttributeFlipFlop();
    uint8_t attributes = vga ? 0x15 : 0x14;
    for (uint8_t r = 0; r < attributes; ++r) {
        io.out(Attribute, r);
        io.out(Attribute, t.attribute[r]);
    }
    for (uint8_t r = 0; r < t.graphics.size(); ++r) {
        io.out(GraphicsIndex, r);
        io.out(GraphicsData, t.graphics[r]);
    }
    fill(t.fill);
    if (vga) loadDac(t.dac);
    resetAttributeFlipFlop();
    io.out(Attribute, PaletteAddressSource);
}

// Display off while the CRTC and memory change, then on with the mode.
void VideoBios::programMotorola(const MotorolaModeTable& t) {
    IoBus& io = board_.io();
    bool cga = profile_.adapter == AdapterKind::Cga;
    CrtcPorts crtc = motorolaCrtc();
    io.out(crtc.index + ModeControlOffset, static_cast<uint8_t>(t.modeControl & ~VideoEnable));
    for (uint8_t r = 0; r < t.crtc.size(); ++r) {
        io.out(crtc.index, r);
        io.out(crtc.data, t.crtc[r]);
    }
    fill(t.fill);
    if (cga) io.out(crtc.index + ColourSelectOffset, t.colourSelect);
    io.out(crtc.index + ModeControlOffset, t.modeControl);
}

void VideoBios::resetAttributeFlipFlop() {
    uint8_t misc = board_.io().in(MiscRead);
    // The EGA cannot report misc output; its BIOS knows which it wrote.
    CrtcPorts crtc = profile_.adapter == AdapterKind::Vga ? crtcPorts(misc) : ColourCrtc;
    board_.io().in(crtc.status);
}

void VideoBios::loadDac(DefaultDac which) {
    IoBus& io = board_.io();
    DacTable dac = defaultDac(which);
    io.out(DacPixelMask, 0xFF);
    io.out(DacWriteIndex, 0);
    for (const auto& entry : dac)
        for (uint8_t component : entry) io.out(DacData, component);
}

// The words in ascending order, low byte first, as REP STOSW stores them;
// handed to the bus a block at a time. Every boundary a block can meet (the
// segment's wrap, a kind of memory's end) is even, so each block starts on a
// low byte.
void VideoBios::fill(const MemoryFill& f) {
    std::array<uint8_t, 4096> words;
    for (size_t i = 0; i < words.size(); i += 2) {
        words[i] = static_cast<uint8_t>(f.value);
        words[i + 1] = static_cast<uint8_t>(f.value >> 8);
    }
    MemoryBus& memory = board_.memory();
    uint32_t bytes = uint32_t{f.words} * 2;
    for (uint32_t done = 0; done < bytes;) {
        FarPointer at{f.segment, static_cast<uint16_t>(done)};
        uint32_t run = MemoryBus::runLength(at, std::min<uint32_t>(words.size(), bytes - done));
        memory.write(at.linear(), words.data(), run);
        done += run;
    }
}

// A mode set homes the cursor.
void VideoBios::recordMode(uint8_t mode, uint16_t columns, uint16_t crtcPort) {
    MemoryBus& memory = board_.memory();
    memory.writeWord(bios_data::CursorPage0, 0);
    memory.write(bios_data::CurrentMode.linear(), mode);
    memory.writeWord(bios_data::Columns, columns);
    memory.writeWord(bios_data::CrtcPort, crtcPort);
}

// 0Eh in the text modes: the character at the cursor, which moves on; CR and
// LF move it, and a line below the last scrolls the page up. (Graphics
// modes draw characters in their pixels; nothing here writes text there.)
void VideoBios::teletype(uint8_t character) {
    MemoryBus& memory = board_.memory();
    uint8_t mode = memory.read(bios_data::CurrentMode.linear());
    if (mode > 3 && mode != 7) return;
    uint16_t segment = mode == 7 ? 0xB000 : 0xB800;
    int columns = memory.readWord(bios_data::Columns);
    uint16_t cursor = memory.readWord(bios_data::CursorPage0);
    int column = cursor & 0xFF, row = cursor >> 8;
    auto cell = [&](int r, int c) { return FarPointer{segment, static_cast<uint16_t>((r * columns + c) * 2)}; };
    bool newLine = false;
    switch (character) {
        case '\r': column = 0; break;
        case '\n': newLine = true; break;
        case 0x07: break;
        case 0x08: if (column > 0) --column; break;
        default:
            memory.write(cell(row, column).linear(), character);
            if (++column == columns) column = 0, newLine = true;
    }
    if (newLine && ++row == TextRows) {
        row = TextRows - 1;
        for (int r = 0; r < row; ++r)
            for (int c = 0; c < columns; ++c) memory.writeWord(cell(r, c), memory.readWord(cell(r + 1, c)));
        for (int c = 0; c < columns; ++c) memory.writeWord(cell(row, c), BlankCell);
    }
    memory.writeWord(bios_data::CursorPage0, static_cast<uint16_t>(row << 8 | column));
}

// 0Fh: AL the mode the BIOS data area records, AH its columns, BH the
// page (always 0: nothing here changes pages).
void VideoBios::currentMode(Registers& r) {
    board_.spend(cost::BiosCall);
    MemoryBus& memory = board_.memory();
    r.setAl(memory.read(bios_data::CurrentMode.linear()));
    r.setAh(static_cast<uint8_t>(memory.readWord(bios_data::Columns)));
    r.setBh(0);
}

// 1Bh/BX 0: the 64-byte state at ES:DI and AL 1Bh; without the service
// nothing changes.
void VideoBios::functionalityState(Registers& r) {
    board_.spend(cost::BiosCall);
    if (!profile_.functionalityState) return;
    MemoryBus& memory = board_.memory();
    uint8_t state[64] = {};
    state[0x04] = memory.read(bios_data::CurrentMode.linear());
    state[0x05] = static_cast<uint8_t>(memory.readWord(bios_data::Columns));
    uint16_t crtc = memory.readWord(bios_data::CrtcPort);
    state[0x1E] = static_cast<uint8_t>(crtc);
    state[0x1F] = static_cast<uint8_t>(crtc >> 8);
    state[0x25] = VgaColourCombination;
    storeBlock(memory, {r.es, r.di}, state, sizeof state);
    r.setAl(FunctionalityState);
}

// 12h/BL 10h, EGA information: BH the display from the CRTC address the
// BIOS recorded (0 colour, 1 monochrome), BL the memory code, which tops out
// at 3, as the IBM cards give for 256 KB; CH the feature bits (clear) and
// CL the switches, 9: an enhanced colour display. Only an EGA or VGA BIOS
// has it.
void VideoBios::alternateSelect(Registers& r) {
    board_.spend(cost::BiosCall);
    if (r.bl() != EgaInformation) return;
    if (profile_.adapter != AdapterKind::Ega && profile_.adapter != AdapterKind::Vga) return;
    bool monochrome = board_.memory().readWord(bios_data::CrtcPort) == MonochromeCrtc.index;
    r.bx = monochrome ? 0x0103 : 0x0003;
    r.cx = 0x0009;
}

// 10h/00h: BL the attribute controller's palette register, BH its value.
void VideoBios::setPaletteRegister(Registers& r) {
    board_.spend(cost::BiosCall);
    if (!profile_.paletteRegisters) return;
    IoBus& io = board_.io();
    resetAttributeFlipFlop();
    io.out(Attribute, r.bl());
    io.out(Attribute, r.bh());
    io.out(Attribute, PaletteAddressSource);
}

// 10h/10h: BX the DAC register, DH red, CH green, CL blue.
void VideoBios::setDacRegister(Registers& r) {
    board_.spend(cost::BiosCall);
    if (!profile_.dacRegisters) return;
    IoBus& io = board_.io();
    io.out(DacWriteIndex, static_cast<uint8_t>(r.bx));
    io.out(DacData, r.dh());
    io.out(DacData, r.ch());
    io.out(DacData, r.cl());
}

}  // namespace pc
