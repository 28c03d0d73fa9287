// The ISA I/O space. The display adapter is the only device on it that
// programs here talk to; a port nothing decodes reads FFh and swallows writes.
#pragma once
#include <cstdint>

#include "pc/ground/video_adapter.h"

namespace pc {

class IoBus {
public:
    explicit IoBus(VideoAdapter& adapter) : adapter_(adapter) {}

    uint8_t in(uint16_t port) { return adapter_.decodesPort(port) ? adapter_.readPort(port) : 0xFF; }
    void out(uint16_t port, uint8_t value) {
        if (adapter_.decodesPort(port)) adapter_.writePort(port, value);
    }

private:
    VideoAdapter& adapter_;
};

}  // namespace pc
