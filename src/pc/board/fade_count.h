// The run report's count of palette fade steps, from what the program does:
// its port writes, its stores to video memory and its waits.
#pragma once
#include <cstdint>
#include <optional>

#include "pc/adapters/vga_ports.h"

namespace pc {

// The program's palette loads: FFh to the pixel mask, then DAC data. Loads
// after its last store to video memory and before the first wait are fade-in
// steps; loads after a wait has ended, fade-out steps.
class FadeCount {
public:
    void portWritten(uint16_t port, uint8_t value) {
        if (port == vga_ports::DacPixelMask) pixelMaskOpened_ = value == 0xFF;
        else if (port == vga_ports::DacData && pixelMaskOpened_) loadEnds();
    }
    void videoWritten() { loadsSinceVideoWrite_ = 0; }
    void waitBegins() {
        if (!fadeIn_) fadeIn_ = loadsSinceVideoWrite_;
    }
    void waitEnds() { waitHasEnded_ = true; }

    // A fade-in step counted since the last store to video memory.
    bool loadSinceVideoWrite() const { return loadsSinceVideoWrite_ != 0; }
    // Fixed as the first wait begins; until then, the loads so far.
    uint64_t fadeIn() const { return fadeIn_.value_or(loadsSinceVideoWrite_); }
    uint64_t fadeOut() const { return fadeOut_; }

private:
    void loadEnds() {
        pixelMaskOpened_ = false;
        if (waitHasEnded_) ++fadeOut_;
        else if (!fadeIn_) ++loadsSinceVideoWrite_;
    }
    bool pixelMaskOpened_ = false;
    uint64_t loadsSinceVideoWrite_ = 0;
    std::optional<uint64_t> fadeIn_;
    bool waitHasEnded_ = false;
    uint64_t fadeOut_ = 0;
};

}  // namespace pc
