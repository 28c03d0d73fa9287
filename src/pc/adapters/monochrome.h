// The IBM Monochrome Display Adapter and the Hercules Graphics Card: 6845 at
// 3B4h/3B5h, mode control 3B8h, status 3BAh; the Hercules card adds the
// configuration switch 3BFh, 720 by 348 graphics and 64 KB of memory.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/ground/video_adapter.h"
#include "pc/adapters/crtc6845.h"
#include "pc/ground/clock.h"

namespace pc {

enum class MonochromeModel { Mda, Hercules };

class Monochrome final : public VideoAdapter {
public:
    Monochrome(MonochromeModel model, const VirtualClock& clock);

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

private:
    bool isHercules() const { return model_ == MonochromeModel::Hercules; }
    uint8_t readStatus() const;
    void writeModeControl(uint8_t value);
    uint32_t memoryOffset(uint32_t address) const;

    MonochromeModel model_;
    const VirtualClock& clock_;
    RasterTiming timing_;
    Crtc6845 crtc_;
    uint8_t modeControl_ = 0;
    uint8_t configuration_ = 0;
    std::vector<uint8_t> memory_;
};

}  // namespace pc
