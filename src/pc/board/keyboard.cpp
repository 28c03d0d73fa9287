#include "pc/board/keyboard.h"

#include <algorithm>

#include "pc/board/bios_data.h"

namespace pc {

using bios_data::KeyboardHead, bios_data::KeyboardTail;

FarPointer KeyboardBuffer::slotAt(uint16_t slot) { return {bios_data::Segment, slot}; }
uint16_t KeyboardBuffer::next(uint16_t slot) {
    slot = static_cast<uint16_t>(slot + 2);
    return slot == bios_data::KeyboardRingEnd ? bios_data::KeyboardRingStart : slot;
}

void KeyboardBuffer::reset() {
    memory_.writeWord(KeyboardHead, bios_data::KeyboardRingStart);
    memory_.writeWord(KeyboardTail, bios_data::KeyboardRingStart);
}

bool KeyboardBuffer::push(uint16_t biosKey) {
    uint16_t tail = memory_.readWord(KeyboardTail);
    if (next(tail) == memory_.readWord(KeyboardHead)) return false;
    memory_.writeWord(slotAt(tail), biosKey);
    memory_.writeWord(KeyboardTail, next(tail));
    return true;
}

std::optional<uint16_t> KeyboardBuffer::peek() {
    uint16_t head = memory_.readWord(KeyboardHead);
    if (head == memory_.readWord(KeyboardTail)) return std::nullopt;
    return memory_.readWord(slotAt(head));
}

std::optional<uint16_t> KeyboardBuffer::pop() {
    auto key = peek();
    if (key) memory_.writeWord(KeyboardHead, next(memory_.readWord(KeyboardHead)));
    return key;
}

std::vector<uint16_t> KeyboardBuffer::contents() {
    std::vector<uint16_t> keys;
    for (uint16_t slot = memory_.readWord(KeyboardHead); slot != memory_.readWord(KeyboardTail); slot = next(slot))
        keys.push_back(memory_.readWord(slotAt(slot)));
    return keys;
}

void ScriptedTypist::load(const std::vector<ScriptedKey>& script, Nanoseconds hold) {
    pending_.clear();
    hold_ = hold;
    std::vector<Pending> timed;
    for (const ScriptedKey& k : script) {
        if (k.atSeconds) timed.push_back({k.biosKey, seconds(*k.atSeconds)});
        else pending_.push_back({k.biosKey, 0});
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Pending& a, const Pending& b) { return a.at < b.at; });
    pending_.insert(pending_.end(), timed.begin(), timed.end());
}

void ScriptedTypist::press(uint16_t biosKey, Nanoseconds at) {
    auto later = std::find_if(pending_.begin(), pending_.end(), [at](const Pending& p) { return p.at > at; });
    pending_.insert(later, {biosKey, at});
}

std::optional<Nanoseconds> ScriptedTypist::nextKeyTime() const {
    if (pending_.empty()) return std::nullopt;
    return pending_.front().at;
}

std::optional<uint16_t> ScriptedTypist::takeDueKey(Nanoseconds now) {
    if (pending_.empty() || pending_.front().at > now) return std::nullopt;
    uint16_t key = pending_.front().biosKey;
    pending_.pop_front();
    return key;
}

}  // namespace pc
