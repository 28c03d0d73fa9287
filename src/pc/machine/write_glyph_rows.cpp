// Writes the console fonts' glyph rows (TextFonts::glyphRows) to the file
// named, for the web page to embed: the page draws text screens with the
// fonts the command reads.
//   write_glyph_rows FILE
#include <cstdio>
#include <exception>

#include "pc/machine/monitor.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_glyph_rows FILE\n");
        return 2;
    }
    try {
        std::vector<uint8_t> rows = pc::TextFonts().glyphRows();
        std::FILE* out = std::fopen(argv[1], "wb");
        bool written = out && std::fwrite(rows.data(), 1, rows.size(), out) == rows.size();
        if (out && std::fclose(out) != 0) written = false;
        if (!written) {
            std::perror(argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_glyph_rows: %s\n", e.what());
        return 1;
    }
    return 0;
}
