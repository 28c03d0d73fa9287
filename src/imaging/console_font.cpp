#include "imaging/console_font.h"

#include <zlib.h>

#include <string>

#include "base/little_endian.h"
#include "imaging/files.h"

namespace imaging {
namespace {

// gzread reads plain files as they are, so a font need not be compressed.
std::vector<uint8_t> readDecompressed(const std::filesystem::path& path) {
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) throw FileError(path.string() + ": cannot open");
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    int got;
    while ((got = gzread(in, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    bool failed = got < 0;
    gzclose(in);
    if (failed) throw FileError(path.string() + ": cannot read (damaged gzip data)");
    return bytes;
}

// One UTF-8 sequence from `at`; false where the bytes are not one.
bool decodeUtf8(const std::vector<uint8_t>& b, size_t& at, char32_t& out) {
    uint8_t lead = b[at];
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || at + extra >= b.size()) return false;
    out = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) out = out << 6 | (b[at + i] & 0x3F);
    at += extra + 1;
    return true;
}

}  // namespace

// PSF1: 36h 04h, mode (bit 0 512 glyphs, bit 1 Unicode table), height;
// the table gives each glyph 16-bit code points up to FFFFh, FFFEh starting
// sequences of combining characters (not wanted here).
// PSF2: 72h B5h 4Ah 86h, version, header size, flags (bit 0 Unicode
// table), glyph count, bytes a glyph, height, width; the table gives each
// glyph UTF-8 characters up to FFh, FEh starting sequences.
ConsoleFont ConsoleFont::load(const std::filesystem::path& path) {
    std::vector<uint8_t> b = readDecompressed(path);
    auto bad = [&](const std::string& why) { return FileError(path.string() + ": " + why); };
    ConsoleFont font;
    uint32_t glyphs = 0, glyphBytes = 0;
    size_t bitmapsAt = 0;
    bool psf2 = false;
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
        if (!(b[2] & 0x02)) throw bad("the font has no Unicode table");
        glyphs = (b[2] & 0x01) ? 512 : 256;
        glyphBytes = b[3];
        font.height_ = b[3];
        bitmapsAt = 4;
    } else if (b.size() >= 32 && base::readLong(b, 0) == 0x864AB572) {
        if (!(base::readLong(b, 12) & 1)) throw bad("the font has no Unicode table");
        if (base::readLong(b, 28) != 8) throw bad("the font is not 8 dots wide");
        glyphs = base::readLong(b, 16);
        glyphBytes = base::readLong(b, 20);
        font.height_ = static_cast<int>(base::readLong(b, 24));
        bitmapsAt = base::readLong(b, 8);
        psf2 = true;
        if (glyphBytes != static_cast<uint32_t>(font.height_) || glyphs > 0x10000) throw bad("damaged PSF header");
    } else {
        throw bad("not a PSF console font");
    }
    size_t tableAt = bitmapsAt + size_t{glyphs} * glyphBytes;
    if (font.height_ == 0 || tableAt > b.size()) throw bad("the file ends inside its glyphs");
    font.bitmaps_.assign(b.begin() + bitmapsAt, b.begin() + tableAt);

    size_t at = tableAt;
    for (uint32_t g = 0; g < glyphs; ++g) {
        bool inSequence = false;
        while (true) {
            if (psf2) {
                if (at >= b.size()) throw bad("the Unicode table ends early");
                if (b[at] == 0xFF) { ++at; break; }
                if (b[at] == 0xFE) { inSequence = true; ++at; continue; }
                char32_t c;
                if (!decodeUtf8(b, at, c)) throw bad("bad UTF-8 in the Unicode table");
                if (!inSequence) font.glyphOf_.try_emplace(c, g);
            } else {
                if (at + 2 > b.size()) throw bad("the Unicode table ends early");
                char32_t c = base::readWord(b, at);
                at += 2;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE) { inSequence = true; continue; }
                if (!inSequence) font.glyphOf_.try_emplace(c, g);
            }
        }
    }
    return font;
}

std::span<const uint8_t> ConsoleFont::glyph(char32_t codePoint) const {
    auto it = glyphOf_.find(codePoint);
    if (it == glyphOf_.end()) return {};
    return std::span(bitmaps_).subspan(size_t{it->second} * height_, height_);
}

}  // namespace imaging
