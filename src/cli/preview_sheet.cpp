#include "preview_sheet.h"

#include <algorithm>

namespace cli {
namespace {

constexpr int Gap = 8;
constexpr int LabelLineHeight = 16;  // the font's height at most
constexpr int LabelHeight = 2 * LabelLineHeight + 4;
constexpr int CellHeight = LabelHeight + SheetPictureHeight;
constexpr uint32_t Backdrop = 0x202020, LabelText = 0xE0E0E0, DetailText = 0xA0A0A0;
constexpr uint32_t MarkBackdrop = 0x400000, MarkText = 0xFFC0C0;

void drawText(pc::Screen& sheet, const pc::CodePageFont& font, int x, int y, const std::string& text,
              uint32_t colour) {
    int fits = SheetPictureWidth / 8;
    for (int i = 0; i < std::min<int>(fits, static_cast<int>(text.size())); ++i) {
        std::span<const uint8_t> glyph = font.glyph(static_cast<uint8_t>(text[i]));
        for (int row = 0; row < font.height(); ++row)
            for (int dot = 0; dot < 8; ++dot)
                if (glyph[row] & (0x80 >> dot)) sheet.set(x + i * 8 + dot, y + row, colour);
    }
}

void fill(pc::Screen& sheet, SheetPoint at, int width, int height, uint32_t colour) {
    for (int y = at.y; y < at.y + height; ++y)
        std::fill_n(sheet.pixels.begin() + static_cast<std::ptrdiff_t>(y) * sheet.width + at.x, width, colour);
}

void drawMark(pc::Screen& sheet, const pc::CodePageFont& font, SheetPoint at, const std::string& mark) {
    fill(sheet, at, SheetPictureWidth, SheetPictureHeight, MarkBackdrop);
    int width = std::min<int>(static_cast<int>(mark.size()) * 8, SheetPictureWidth);
    drawText(sheet, font, at.x + (SheetPictureWidth - width) / 2, at.y + (SheetPictureHeight - font.height()) / 2,
             mark, MarkText);
}

void paste(pc::Screen& sheet, SheetPoint at, const pc::Screen& picture) {
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width, picture.width,
                    sheet.pixels.begin() + static_cast<std::ptrdiff_t>(at.y + y) * sheet.width + at.x);
}

}  // namespace

SheetPoint sheetPictureOrigin(int index) {
    int column = index % SheetColumns, row = index / SheetColumns;
    return {Gap + column * (SheetPictureWidth + Gap), Gap + row * (CellHeight + Gap) + LabelHeight};
}

pc::Screen scaledToSheetPicture(const pc::Screen& screen) {
    pc::Screen scaled(SheetPictureWidth, SheetPictureHeight);
    for (int y = 0; y < SheetPictureHeight; ++y)
        for (int x = 0; x < SheetPictureWidth; ++x)
            scaled.set(x, y, screen.at(x * screen.width / SheetPictureWidth, y * screen.height / SheetPictureHeight));
    return scaled;
}

pc::Screen drawSheet(const std::vector<SheetCell>& cells, const pc::TextFonts& fonts) {
    const pc::CodePageFont& font = fonts.forCell(LabelLineHeight);
    int count = static_cast<int>(cells.size());
    int columns = std::min(count, SheetColumns), rows = (count + SheetColumns - 1) / SheetColumns;
    pc::Screen sheet(Gap + columns * (SheetPictureWidth + Gap), Gap + rows * (CellHeight + Gap));
    std::fill(sheet.pixels.begin(), sheet.pixels.end(), Backdrop);
    for (int i = 0; i < count; ++i) {
        const SheetCell& cell = cells[i];
        SheetPoint picture = sheetPictureOrigin(i);
        int labelTop = picture.y - LabelHeight;
        drawText(sheet, font, picture.x, labelTop, cell.name, LabelText);
        drawText(sheet, font, picture.x, labelTop + LabelLineHeight, cell.detail, DetailText);
        if (cell.screen)
            paste(sheet, picture, scaledToSheetPicture(*cell.screen));
        else
            drawMark(sheet, font, picture, cell.mark);
    }
    return sheet;
}

}  // namespace cli
