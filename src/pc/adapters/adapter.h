// A display adapter as the rest of the machine sees it: the I/O ports and
// the part of A000h-BFFFFh it decodes, and the picture it sends the monitor.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "pc/screen.h"

namespace pc {

class VideoAdapter {
public:
    virtual ~VideoAdapter() = default;

    virtual bool decodesPort(uint16_t port) const = 0;
    virtual uint8_t readPort(uint16_t port) = 0;
    virtual void writePort(uint16_t port, uint8_t value) = 0;

    // `address` is a linear address in A0000h-BFFFFh.
    virtual bool decodesMemory(uint32_t address) const = 0;
    virtual uint8_t readMemory(uint32_t address) = 0;
    virtual void writeMemory(uint32_t address, uint8_t value) = 0;

    // Graphics or text, from the registers as they stand.
    virtual bool showsGraphics() const = 0;
    // The screen in a graphics mode; nothing in a text mode, which is not
    // rendered.
    virtual std::optional<Screen> render() const = 0;

    // `hook` runs once, just before a register write takes the adapter out
    // of graphics, while the screen still shows the graphics.
    void armLeavingGraphics(std::function<void()> hook) { leavingGraphics_ = std::move(hook); }
    void disarmLeavingGraphics() { leavingGraphics_ = nullptr; }

protected:
    // Adapters call this before applying a write that turns graphics off.
    void aboutToLeaveGraphics() {
        if (!leavingGraphics_ || !showsGraphics()) return;
        auto hook = std::move(leavingGraphics_);
        leavingGraphics_ = nullptr;
        hook();
    }

private:
    std::function<void()> leavingGraphics_;
};

}  // namespace pc
