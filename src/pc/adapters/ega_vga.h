// The EGA and the VGA: sequencer, graphics controller, attribute controller,
// CRT controller, miscellaneous output, input status, and on the VGA the DAC;
// 256 KB of memory as four 64 KB planes. A super VGA is the VGA with a chip
// (svga_chip.h) and 512 KB.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pc/ground/video_adapter.h"
#include "pc/ground/zeroed_bytes.h"
#include "pc/adapters/svga_chip.h"
#include "pc/adapters/vga_ports.h"
#include "pc/ground/clock.h"

namespace pc {

enum class EgaVgaModel { Ega, Vga };

struct Dac {
    std::array<std::array<uint8_t, 3>, 256> entries{};  // red, green, blue, 6 bits each
    uint8_t writeIndex = 0, readIndex = 0;
    uint8_t writeComponent = 0, readComponent = 0;
    uint8_t pixelMask = 0xFF;
};

struct EgaVgaRegisters {
    uint8_t misc = 0;
    uint8_t sequencerIndex = 0;
    std::array<uint8_t, 5> sequencer{};
    uint8_t graphicsIndex = 0;
    std::array<uint8_t, 9> graphics{};
    uint8_t crtcIndex = 0;
    std::array<uint8_t, 25> crtc{};
    // Index register: bit 5 palette address source (0: the screen is blank
    // while the palette is being loaded) | bits 0-4 register.
    uint8_t attributeIndex = 0;
    bool attributeExpectsData = false;  // the index/data flip-flop
    std::array<uint8_t, 21> attribute{};
    Dac dac;
};

class EgaVga final : public VideoAdapter {
public:
    static constexpr uint32_t StandardMemory = 0x40000, SuperVgaMemory = 0x80000;

    // `chip` may be null: a plain EGA or VGA.
    EgaVga(EgaVgaModel model, const VirtualClock& clock, std::unique_ptr<SvgaChip> chip = nullptr);
    EgaVga(const EgaVga&) = delete;  // the chip reports its bank writes to this one
    EgaVga& operator=(const EgaVga&) = delete;

    bool decodesPort(uint16_t port) const override;
    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

    bool decodesMemory(uint32_t address) const override;
    uint8_t readMemory(uint32_t address) override;
    void writeMemory(uint32_t address, uint8_t value) override;
    void readMemoryBlock(uint32_t address, uint8_t* to, uint32_t count) override;
    void writeMemoryBlock(uint32_t address, const uint8_t* from, uint32_t count) override;

    bool showsGraphics() const override;
    std::optional<Screen> render() const override;
    std::optional<TextPage> textPage() const override;
    std::vector<std::span<const uint8_t>> screenState() const override;

    const EgaVgaRegisters& registers() const { return regs_; }
    // Video memory as the card wires it: 32 bits wide, plane p of offset o
    // in byte 4 x o + p. So a super VGA's packed pixel L is byte L.
    std::span<const uint8_t> memory() const { return memory_; }
    uint8_t planeByte(int plane, uint32_t offset) const { return memory_[offset * 4 + plane]; }
    // The BIOS's clear of all video memory on a mode set.
    // Fresh zero pages in place of the old ones: only what is drawn next is touched.
    void clearMemory() {
        memory_ = ZeroedBytes(memory_.size());
        forgetPlainStores();
    }

private:
    struct PlaneAccess {
        uint8_t planes;  // bit n: plane n
        uint32_t offset;
    };
    struct ScanLayout;

    bool isVga() const { return model_ == EgaVgaModel::Vga; }
    vga_ports::CrtcPorts crtc() const { return vga_ports::crtcPorts(regs_.misc); }

    uint8_t readIndexed(VgaRegisterFile file, uint8_t index, const uint8_t* own, size_t count);
    void writeIndexed(VgaRegisterFile file, uint8_t index, uint8_t value, uint8_t* own, size_t count);
    uint8_t readStatus();
    void writeAttribute(uint8_t value);
    void writeDacData(uint8_t value);
    uint8_t readDacData();
    uint8_t memoryMap() const;
    uint8_t mapMask() const;
    uint32_t windowBase() const;
    uint32_t windowSize() const;
    PlaneAccess writeTarget(uint32_t address) const;
    PlaneAccess readTarget(uint32_t address) const;
    uint8_t aluResult(int plane, uint8_t value) const;
    bool chained() const;
    bool linearChain4() const;
    uint32_t linearAddress(uint32_t address, uint32_t base) const;
    bool storesPlainly() const;
    // Block stores are a plain copy into memory in linear chain 4 with every
    // plane enabled and plain stores: the window up to the end of memory is
    // then the plain stores' range. It is dropped on a port write or a bank
    // write of the chip (the only ways it moves) and found again at the next
    // block store, so that a line store is a range check.
    void forgetPlainStores() {
        plainStores_.size = 0;
        plainStoresKnown_ = false;
    }
    void findPlainStores();
    // A block store that is not a plain copy into the window.
    void storeThroughPlanes(uint32_t address, const uint8_t* from, uint32_t count);
    void storeToPlanes(uint16_t offset, const uint8_t* from, uint32_t count);
    static void storeToPlane(uint8_t* cells, int plane, const uint8_t* from, uint32_t count);
    void storeChained(uint16_t offset, const uint8_t* from, uint32_t count);
    void storeOddEven(uint16_t offset, const uint8_t* from, uint32_t count);
    uint8_t& cell(int plane, uint32_t offset) { return memory_[offset * 4 + plane]; }

    ScanLayout scanLayout() const;
    uint32_t memoryAddress(const ScanLayout&, int y, int characterClock) const;
    uint32_t colourOf(uint8_t pixel) const;
    bool screenBlank() const;

    EgaVgaModel model_;
    const VirtualClock& clock_;
    RasterTiming timing_;
    EgaVgaRegisters regs_;
    std::unique_ptr<SvgaChip> chip_;
    ZeroedBytes memory_;
    uint32_t offsetMask_;  // plane offsets: 64K or 128K
    std::array<uint8_t, 4> latches_{};
    bool plainStoresKnown_ = false;
};

}  // namespace pc
