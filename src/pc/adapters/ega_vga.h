// The EGA and the VGA: sequencer, graphics controller, attribute controller,
// CRT controller, miscellaneous output, input status, and on the VGA the DAC;
// 256 KB of memory as four 64 KB planes.
#pragma once
#include <array>
#include <cstdint>

#include "pc/adapters/adapter.h"
#include "pc/clock.h"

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
    static constexpr int PlaneBytes = 0x10000;

    EgaVga(EgaVgaModel model, const VirtualClock& clock);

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

    const EgaVgaRegisters& registers() const { return regs_; }
    uint8_t planeByte(int plane, uint16_t offset) const { return planes_[plane][offset]; }

private:
    struct PlaneAccess {
        uint8_t planes;  // bit n: plane n
        uint16_t offset;
    };
    struct ScanLayout;

    bool isVga() const { return model_ == EgaVgaModel::Vga; }
    bool colourAddressing() const { return regs_.misc & 0x01; }
    uint16_t crtcBase() const { return colourAddressing() ? 0x3D0 : 0x3B0; }

    uint8_t readStatus();
    void writeAttribute(uint8_t value);
    void writeDacData(uint8_t value);
    uint8_t readDacData();
    uint32_t windowBase() const;
    PlaneAccess writeTarget(uint32_t address) const;
    PlaneAccess readTarget(uint32_t address) const;
    uint8_t aluResult(int plane, uint8_t value) const;
    bool chained() const;
    bool storesPlainly() const;
    void storeToPlanes(uint16_t offset, const uint8_t* from, uint32_t count);
    void storeChained(uint16_t offset, const uint8_t* from, uint32_t count);

    ScanLayout scanLayout() const;
    uint16_t memoryAddress(const ScanLayout&, int y, int characterClock) const;
    uint8_t pixelValue(const ScanLayout&, int x, int y) const;
    uint32_t colourOf(uint8_t pixel) const;
    bool screenBlank() const;

    EgaVgaModel model_;
    const VirtualClock& clock_;
    RasterTiming timing_;
    EgaVgaRegisters regs_;
    std::array<std::array<uint8_t, PlaneBytes>, 4> planes_{};
    std::array<uint8_t, 4> latches_{};
};

}  // namespace pc
