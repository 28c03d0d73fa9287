// What the monitor shows at any moment: the adapter's graphics screen as it
// renders it, or its text page drawn with the PC's console font, at the
// resolution the monitor scans it: 720x400 VGA text (9x16 cells), 640x350
// EGA text (8x14), 640x200 CGA text (8x8), 720x350 MDA and Hercules text
// (9x14). Recordings and windows both show the run through this.
//
// The text cursor is not drawn, and blinking characters are shown steadily
// in their visible phase, so that a screen depends only on the adapter's
// memory and registers, never on the moment it is looked at.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "pc/ground/video_adapter.h"
#include "pc/ground/text_page.h"
#include "pc/ground/screen.h"

namespace pc {

// The 256 characters of code page 437 in one cell height, 8 dots wide.
class CodePageFont {
public:
    CodePageFont(int height, std::vector<uint8_t> rows) : height_(height), rows_(std::move(rows)) {}
    int height() const { return height_; }
    // `height()` rows, top first, the leftmost dot in bit 7.
    std::span<const uint8_t> glyph(uint8_t character) const {
        return std::span(rows_).subspan(size_t{character} * height_, height_);
    }

private:
    int height_;
    std::vector<uint8_t> rows_;
};

// Where Debian's console-setup-linux puts its fonts.
std::filesystem::path installedConsoleFonts();

// The VGA console fonts in the heights the adapters' character generators
// have: 8 lines (CGA), 14 (EGA, MDA, Hercules) and 16 (VGA).
class TextFonts {
public:
    // Reads them from `folder`; throws imaging::FileError naming a font file
    // that is missing or damaged. Load once: it reads six files.
    explicit TextFonts(const std::filesystem::path& folder = installedConsoleFonts());
    // The tallest font no taller than a cell (the shortest where none is).
    const CodePageFont& forCell(int cellHeight) const;

    // The three fonts as one block, each height's 256 characters in turn
    // (shortest first), and back: the web page embeds this block, a sixth
    // of the six font files. fromGlyphRows throws std::invalid_argument for
    // a block of another size.
    std::vector<uint8_t> glyphRows() const;
    static TextFonts fromGlyphRows(std::span<const uint8_t> rows);

private:
    explicit TextFonts(std::vector<CodePageFont> fonts) : fonts_(std::move(fonts)) {}

    std::vector<CodePageFont> fonts_;  // shortest first
};

// The text page drawn cell by cell: cellWidth x columns by cellHeight x rows.
Screen drawTextPage(const TextPage& page, const TextFonts& fonts);

// What the monitor shows now: the text page drawn, or render() in graphics;
// an empty screen (0 by 0) for graphics the adapter does not model.
Screen monitorScreen(const VideoAdapter& adapter, const TextFonts& fonts);

// Follows one adapter's screen, rendering it only when the memory or
// registers it is made from have changed since the last look: a look at an
// unchanged adapter costs a compare of its memory.
class MonitorWatch {
public:
    explicit MonitorWatch(const TextFonts& fonts) : fonts_(fonts) {}
    // True when the screen may differ from the last look's (always the
    // first time); screen() then holds it as monitorScreen() gives it.
    bool look(const VideoAdapter& adapter);
    const Screen& screen() const { return screen_; }

private:
    const TextFonts& fonts_;
    std::vector<uint8_t> state_;  // the screen state at the last look, end to end
    Screen screen_;
};

}  // namespace pc
