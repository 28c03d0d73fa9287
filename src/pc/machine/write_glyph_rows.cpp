// Writes the console fonts' glyph rows (TextFonts::glyphRows) as a C++
// source for the web page's module, which draws text screens with the
// fonts the command reads:
//   write_glyph_rows FILE.cpp
// FILE.cpp defines web::consoleGlyphRows and web::consoleGlyphRowsSize.
#include <cstdio>
#include <exception>

#include "pc/machine/monitor.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_glyph_rows FILE.cpp\n");
        return 2;
    }
    try {
        std::vector<uint8_t> rows = pc::TextFonts().glyphRows();
        std::FILE* out = std::fopen(argv[1], "w");
        if (!out) {
            std::perror(argv[1]);
            return 1;
        }
        std::fprintf(out, "// Written by write_glyph_rows from the console fonts.\n#include <cstddef>\n\n"
                          "namespace web {\nextern const unsigned char consoleGlyphRows[] = {");
        for (std::size_t i = 0; i < rows.size(); ++i) std::fprintf(out, "%s%u,", i % 16 ? "" : "\n    ", rows[i]);
        std::fprintf(out, "\n};\nextern const std::size_t consoleGlyphRowsSize = %zu;\n}  // namespace web\n", rows.size());
        if (std::ferror(out) | std::fclose(out)) {
            std::perror(argv[1]);
            std::remove(argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_glyph_rows: %s\n", e.what());
        return 1;
    }
    return 0;
}
