// What a super VGA chip adds to the VGA it extends: registers at indexes of
// the VGA's own index ports that the VGA lacks, ports of its own, and the
// window into its larger memory. Each chip is one file beside this one and
// owns its registers; the VGA model asks it only through this interface.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace pc {

// The VGA's indexed register files a chip may extend.
enum class VgaRegisterFile { Sequencer, Graphics, Crtc, Attribute };

class SvgaChip {
public:
    static constexpr uint8_t Floating = 0xFF;

    virtual ~SvgaChip() = default;

    // A register at `index` of the VGA's `file` beyond the VGA's own ones.
    // Reads give nullopt, and writes false, where the chip has none there.
    virtual std::optional<uint8_t> readIndexed(VgaRegisterFile, uint8_t /*index*/) { return std::nullopt; }
    virtual bool writeIndexed(VgaRegisterFile, uint8_t /*index*/, uint8_t /*value*/) { return false; }

    // Ports beyond the VGA's.
    virtual bool decodesPort(uint16_t /*port*/) const { return false; }
    virtual uint8_t readPort(uint16_t /*port*/) { return Floating; }
    virtual void writePort(uint16_t /*port*/, uint8_t /*value*/) {}

    // Where the 64 KB window at A0000h starts in video memory (bytes), for
    // the CPU's reads and for its writes; the VGA wraps it to its memory.
    virtual uint32_t readWindowBase() const = 0;
    virtual uint32_t writeWindowBase() const = 0;

    // How many times a bank register has been written and taken effect, by
    // the program or the BIOS: the machine counts the program's for its report.
    uint64_t bankWrites() const { return bankWrites_; }
    // `watch` runs after each bank write: the VGA's note of where its window
    // stores is then out of date, also when a BIOS moved the window.
    void watchBankWrites(std::function<void()> watch) { bankWatch_ = std::move(watch); }

protected:
    void countBankWrite() {
        ++bankWrites_;
        if (bankWatch_) bankWatch_();
    }

private:
    uint64_t bankWrites_ = 0;
    std::function<void()> bankWatch_;
};

// A chip as a profile names it: the hardware, and what its BIOS adds to the
// VGA BIOS.
struct PortAccess {
    uint16_t port;
    uint8_t value;      // written, unless this is a read
    bool read = false;  // a read whose value is not used: some chips act on reads
};
struct RomText {
    uint16_t offset;
    std::string_view text;
};
template <class Chip>
std::unique_ptr<SvgaChip> makeChip() {
    return std::make_unique<Chip>();
}

struct SvgaChipModel {
    std::unique_ptr<SvgaChip> (*make)();
    std::span<const RomText> romTexts;   // marks the BIOS carries in the video ROM
    uint8_t biosMode;                    // its 640x480 256-colour mode, 0 for none
    std::span<const PortAccess> modeSet;  // its extended registers for that mode, bank 0
};

}  // namespace pc
