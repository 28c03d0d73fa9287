// The text modes of the 6845 cards (CGA, MDA, Hercules): two bytes a cell,
// character then attribute, from the CRTC's start address (in cells) on, the
// addresses repeating through the card's memory.
#pragma once
#include <cstdint>
#include <span>

#include "pc/adapters/crtc6845.h"
#include "pc/ground/text_page.h"

namespace pc {

inline TextPage scanMotorolaText(std::span<const uint8_t> memory, const Crtc6845& crtc) {
    TextPage page;
    page.columns = crtc.charactersPerRow();
    page.rows = crtc.rows();
    page.cellHeight = crtc.linesPerRow();
    size_t cells = static_cast<size_t>(page.columns) * page.rows;
    page.characters.resize(cells);
    page.attributes.resize(cells);
    for (size_t i = 0; i < cells; ++i) {
        size_t at = (crtc.startAddress() + i) * 2 % memory.size();
        page.characters[i] = memory[at];
        page.attributes[i] = memory[(at + 1) % memory.size()];
    }
    return page;
}

}  // namespace pc
