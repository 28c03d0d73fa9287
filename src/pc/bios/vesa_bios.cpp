#include "pc/bios/vesa_bios.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include "base/little_endian.h"
#include "pc/adapters/ega_vga.h"
#include "pc/adapters/vbe_window.h"
#include "pc/bios/bios_video.h"
#include "pc/board/board.h"
#include "pc/ground/services.h"

namespace pc {

namespace {

constexpr uint8_t SetWindow = 0, GetWindow = 1, WindowA = 0;
constexpr uint16_t ModeNumberBits = 0x3FFF;
constexpr uint8_t RetFar = 0xCB;

constexpr char OemString[] = "selfshow Super VGA";
static_assert(sizeof OemString <= VesaBios::ModeListAt - VesaBios::OemStringAt);

}  // namespace

VesaBios::VesaBios(Board& board, const VesaBiosSettings* settings, VbeWindow* window, VideoBios& videoBios)
    : board_(board), settings_(settings), window_(window), videoBios_(videoBios) {
    if (present() && settings_->windowFunction)
        board_.defineRoutine({RomSegment, WindowFunctionAt}, Board::Return::Retf,
                               [this](Registers& r) { windowControl(r); });
}

// The window routine's body is the simulator's; a RETF stands for it. What
// lies behind a mode list without its end is the rest of the ROM.
void VesaBios::writeRom(const Profile& profile, std::span<uint8_t> rom) {
    if (!profile.vesa) return;
    if (profile.vesa->modeList.size() > ModeListRoom)
        throw std::logic_error(std::string(profile.name) + ": a VESA mode list of at most " +
                               std::to_string(ModeListRoom) + " words fits the ROM");
    std::copy(std::begin(OemString), std::end(OemString), rom.begin() + OemStringAt);
    for (size_t i = 0; i < profile.vesa->modeList.size(); ++i)
        base::writeWord(rom, ModeListAt + 2 * i, profile.vesa->modeList[i]);
    if (profile.vesa->windowFunction) rom[WindowFunctionAt] = RetFar;
}

// Without a VESA BIOS the video BIOS does not know AH 4Fh: the registers
// stay as they were.
void VesaBios::service(Registers& r) {
    static constexpr ServiceFunction<VesaBios> functions[] = {
        {0x00, &VesaBios::controllerInfo},
        {0x01, &VesaBios::modeInfo},
        {0x02, &VesaBios::setMode},
        {0x05, &VesaBios::windowControl},
    };
    if (!present() || !dispatchService(*this, functions, r.al(), r)) board_.spend(cost::BiosCall);
}

// The VBE 1.2 block: signature, version, OEM string, no capabilities, the
// mode list in the ROM, memory in 64 KB blocks.
void VesaBios::controllerInfo(Registers& r) {
    board_.spend(cost::BiosCall);
    uint8_t buffer[256] = {};
    std::span<uint8_t> block(buffer);
    std::memcpy(buffer, "VESA", 4);
    base::writeWord(block, 0x04, 0x0102);
    base::writeWord(block, 0x06, OemStringAt);
    base::writeWord(block, 0x08, RomSegment);
    base::writeWord(block, 0x0E, ModeListAt);
    base::writeWord(block, 0x10, RomSegment);
    base::writeWord(block, 0x12, static_cast<uint16_t>(EgaVga::SuperVgaMemory >> 16));
    storeBlock(board_.memory(), {r.es, r.di}, buffer, sizeof buffer);
    r.ax = Supported;
}

// Mode attributes: supported, optional information present, colour,
// graphics (no BIOS text output). Window A: present, readable, writable.
// Memory model 4: packed pixels.
void VesaBios::modeInfo(Registers& r) {
    board_.spend(cost::BiosCall);
    if ((r.cx & ModeNumberBits) != Mode640x480x256) {
        r.ax = Failed;
        return;
    }
    uint8_t buffer[256] = {};
    std::span<uint8_t> block(buffer);
    base::writeWord(block, 0x00, 0x001B);
    buffer[0x02] = 0x07;
    base::writeWord(block, 0x04,
                           settings_->reportedGranularityKilobytes.value_or(settings_->granularityKilobytes));
    base::writeWord(block, 0x06, 64);
    base::writeWord(block, 0x08, 0xA000);
    if (settings_->windowFunction) {
        base::writeWord(block, 0x0C, WindowFunctionAt);
        base::writeWord(block, 0x0E, RomSegment);
    }
    base::writeWord(block, 0x10, 640);
    base::writeWord(block, 0x12, 640);
    base::writeWord(block, 0x14, settings_->yResolution);
    buffer[0x16] = 8;
    buffer[0x17] = 16;
    buffer[0x18] = 1;
    buffer[0x19] = 8;
    buffer[0x1A] = 1;
    buffer[0x1B] = 4;
    buffer[0x1D] = static_cast<uint8_t>(EgaVga::SuperVgaMemory / (640 * 480) - 1);
    buffer[0x1E] = 1;
    storeBlock(board_.memory(), {r.es, r.di}, buffer, sizeof buffer);
    r.ax = Supported;
}

// The mode number's top bits (keep memory, linear buffer) are not looked at:
// this BIOS always clears, and has no linear buffer.
void VesaBios::setMode(Registers& r) {
    board_.spend(cost::BiosCall);
    if ((r.bx & ModeNumberBits) != Mode640x480x256) {
        r.ax = Failed;
        return;
    }
    videoBios_.setPackedMode(Mode640x480x256, {});
    window_->setWindow(0);
    r.ax = Supported;
}

// The position scaled to the chip's 4 KB steps; a window the BIOS lacks
// (B) fails.
void VesaBios::windowControl(Registers& r) {
    board_.spend(cost::BiosCall);
    if (r.bl() != WindowA || (r.bh() != SetWindow && r.bh() != GetWindow)) {
        r.ax = Failed;
        return;
    }
    uint16_t stepsPerUnit = static_cast<uint16_t>(settings_->granularityKilobytes / 4);
    if (r.bh() == SetWindow) {
        board_.countBankSwitches([&] { window_->setWindow(static_cast<uint16_t>(r.dx * stepsPerUnit)); });
    } else {
        r.dx = static_cast<uint16_t>(window_->window() / stepsPerUnit);
    }
    r.ax = Supported;
}

}  // namespace pc
