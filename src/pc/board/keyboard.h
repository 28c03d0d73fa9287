// The keyboard as the BIOS sees it: the 16-word ring buffer in the BIOS data
// area, and the scripted typist that presses keys at their virtual times.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "pc/board/key_script.h"
#include "pc/ground/clock.h"
#include "pc/ground/memory.h"

namespace pc {

// The ring in the BIOS data area (bios_data.h). Head = tail: empty; one slot
// always stays free, so it holds 15 keys.
class KeyboardBuffer {
public:
    explicit KeyboardBuffer(MemoryBus& memory) : memory_(memory) {}

    void reset();
    // False when the buffer is full: the key is lost, as on the PC.
    bool push(uint16_t biosKey);
    std::optional<uint16_t> peek();
    std::optional<uint16_t> pop();
    // The keys waiting, oldest first, left where they are.
    std::vector<uint16_t> contents();

private:
    // A slot by its offset, as the head and tail hold it.
    static FarPointer slotAt(uint16_t slot);
    static uint16_t next(uint16_t slot);

    MemoryBus& memory_;
};

class ScriptedTypist {
public:
    // Keys without a time come first, in script order, due at once; timed
    // keys follow in order of their times. Once they have run out, a key
    // wait ends with Enter `hold` after it began.
    void load(const std::vector<ScriptedKey>& script, Nanoseconds hold = 0);
    Nanoseconds hold() const { return hold_; }

    // A key pressed on a live keyboard (a window's), due at `at`, after the
    // keys already due by then.
    void press(uint16_t biosKey, Nanoseconds at);
    // With a live keyboard behind the script, its end is not the end of the
    // keys: a key wait goes on until the user presses one.
    void attachLiveKeyboard() { live_ = true; }
    bool hasLiveKeyboard() const { return live_; }

    std::optional<Nanoseconds> nextKeyTime() const;
    // The next key, if it is due at `now`.
    std::optional<uint16_t> takeDueKey(Nanoseconds now);

private:
    struct Pending {
        uint16_t biosKey;
        Nanoseconds at;
    };
    std::deque<Pending> pending_;
    bool live_ = false;
    Nanoseconds hold_ = 0;
};

}  // namespace pc
