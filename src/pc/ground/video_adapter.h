// A display adapter as the rest of the machine sees it: the I/O ports and
// the part of A000h-BFFFFh it decodes, and the picture it sends the monitor.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "pc/ground/text_page.h"
#include "pc/ground/screen.h"

namespace pc {

class VideoAdapter {
public:
    // What a read of an address nothing decodes gives: the ISA bus floats high.
    static constexpr uint8_t OpenBus = 0xFF;

    virtual ~VideoAdapter() = default;

    virtual bool decodesPort(uint16_t port) const = 0;
    virtual uint8_t readPort(uint16_t port) = 0;
    virtual void writePort(uint16_t port, uint8_t value) = 0;

    // `address` is a linear address in A0000h-BFFFFh.
    virtual bool decodesMemory(uint32_t address) const = 0;
    virtual uint8_t readMemory(uint32_t address) = 0;
    virtual void writeMemory(uint32_t address, uint8_t value) = 0;

    // `count` bytes from `address` on, inside A0000h-BFFFFh, with the effect
    // of that many single accesses in ascending order; what the adapter does
    // not decode reads as OpenBus and ignores writes. Adapters override these
    // where they have a faster way to the same result.
    virtual void readMemoryBlock(uint32_t address, uint8_t* to, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            to[i] = decodesMemory(address + i) ? readMemory(address + i) : OpenBus;
    }
    virtual void writeMemoryBlock(uint32_t address, const uint8_t* from, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            if (decodesMemory(address + i)) writeMemory(address + i, from[i]);
    }
    // Where the `count` stores from `address` on land unchanged in the
    // adapter's memory (see plainStores_): the host bytes they go to; null
    // otherwise, for writeMemoryBlock. The memory bus asks this first, as the
    // direct way for a picture's lines to reach the screen.
    uint8_t* plainStoresAt(uint32_t address, uint32_t count) const {
        uint32_t at = address - plainStores_.start;
        return at < plainStores_.size && count <= plainStores_.size - at ? plainStores_.bytes + at : nullptr;
    }
    void fillMemoryBlock(uint32_t address, uint8_t value, uint32_t count) {
        std::array<uint8_t, 256> run;
        run.fill(value);
        for (uint32_t done = 0; done < count; done += run.size())
            writeMemoryBlock(address + done, run.data(), std::min<uint32_t>(run.size(), count - done));
    }

    // Graphics or text, from the registers as they stand.
    virtual bool showsGraphics() const = 0;
    // The screen in a graphics mode; nothing in a text mode, which is not
    // rendered.
    virtual std::optional<Screen> render() const = 0;
    // The text page in a text mode; nothing in a graphics mode.
    virtual std::optional<TextPage> textPage() const = 0;
    // The memory and registers that render() and textPage() read, as bytes:
    // while none of them changes, neither does the screen.
    virtual std::vector<std::span<const uint8_t>> screenState() const = 0;

    // `hook` runs once, just before a register write takes the adapter out
    // of graphics, while the screen still shows the graphics.
    void armLeavingGraphics(std::function<void()> hook) { leavingGraphics_ = std::move(hook); }
    void disarmLeavingGraphics() { leavingGraphics_ = nullptr; }

protected:
    // The addresses from `start` on, `size` of them, whose stores go
    // byte for byte to the host bytes from `bytes` on, as a store of each
    // byte would: kept true by the adapter, which empties it (size 0) the
    // moment a register change may move or end it, and may find it again
    // later, in its writeMemoryBlock.
    struct PlainStores {
        uint32_t start = 0, size = 0;
        uint8_t* bytes = nullptr;
    };
    PlainStores plainStores_;

    // Every adapter decodes one window without gaps, so its ends tell.
    bool decodesAll(uint32_t address, uint32_t count) const {
        return count == 0 || (decodesMemory(address) && decodesMemory(address + count - 1));
    }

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
