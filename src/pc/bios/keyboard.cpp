#include "pc/bios/keyboard.h"

#include <algorithm>

namespace pc {

namespace {
constexpr uint16_t BiosDataSegment = 0x0040;
constexpr uint16_t HeadPointer = 0x1A, TailPointer = 0x1C;
constexpr uint16_t RingStart = 0x1E, RingEnd = 0x3E;
}  // namespace

uint16_t KeyboardBuffer::word(uint16_t offset) { return memory_.readWord({BiosDataSegment, offset}); }
void KeyboardBuffer::setWord(uint16_t offset, uint16_t value) { memory_.writeWord({BiosDataSegment, offset}, value); }
uint16_t KeyboardBuffer::next(uint16_t slot) {
    slot = static_cast<uint16_t>(slot + 2);
    return slot == RingEnd ? RingStart : slot;
}

void KeyboardBuffer::reset() {
    setWord(HeadPointer, RingStart);
    setWord(TailPointer, RingStart);
}

bool KeyboardBuffer::push(uint16_t biosKey) {
    uint16_t tail = word(TailPointer);
    if (next(tail) == word(HeadPointer)) return false;
    setWord(tail, biosKey);
    setWord(TailPointer, next(tail));
    return true;
}

std::optional<uint16_t> KeyboardBuffer::peek() {
    uint16_t head = word(HeadPointer);
    if (head == word(TailPointer)) return std::nullopt;
    return word(head);
}

std::optional<uint16_t> KeyboardBuffer::pop() {
    auto key = peek();
    if (key) setWord(HeadPointer, next(word(HeadPointer)));
    return key;
}

std::vector<uint16_t> KeyboardBuffer::contents() {
    std::vector<uint16_t> keys;
    for (uint16_t slot = word(HeadPointer); slot != word(TailPointer); slot = next(slot)) keys.push_back(word(slot));
    return keys;
}

void ScriptedTypist::load(const std::vector<ScriptedKey>& script) {
    pending_.clear();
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
