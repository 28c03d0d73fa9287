// The processor registers that the BIOS and DOS services take and give, as
// a program leaves them at its INT or far call: the services behind the
// interrupt table read their arguments here and in guest memory, and leave
// their results here, whether the caller is the file's own code on the
// simulated processor or the host build of the viewer.
#pragma once
#include <cstdint>

namespace pc {

struct Registers {
    static constexpr uint16_t CarryFlag = 0x0001, ZeroFlag = 0x0040, InterruptFlag = 0x0200;

    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    // FLAGS as the caller had them; a service changes CF and ZF for its results.
    uint16_t flags = 0;

    uint8_t al() const { return static_cast<uint8_t>(ax); }
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(cx); }
    uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(dx); }
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
    void setAl(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
    void setAh(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | v << 8); }
    void setBl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
    void setBh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | v << 8); }

    bool carry() const { return flags & CarryFlag; }
    void setCarry(bool on) { flags = static_cast<uint16_t>(on ? flags | CarryFlag : flags & ~CarryFlag); }
    bool zero() const { return flags & ZeroFlag; }
    void setZero(bool on) { flags = static_cast<uint16_t>(on ? flags | ZeroFlag : flags & ~ZeroFlag); }
};

}  // namespace pc
