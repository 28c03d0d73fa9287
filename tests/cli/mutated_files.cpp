#include "mutated_files.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <span>

#include "base/little_endian.h"
#include "dos/viewer_image.h"
#include "mz/mz_header.h"
#include "base/picture_layout.h"
#include "support/pattern_image.h"

namespace mutated {
namespace {

using picturefile::Compression;
using base::readWord;
using base::writeLong;
using base::writeWord;
constexpr std::size_t ImageStart = mz::MzHeaderBytes;

// std::mt19937's sequence is the same everywhere; the library's
// distributions are not, so draws are taken from it directly.
class Draw {
public:
    explicit Draw(uint32_t seed) : engine_(seed) {}
    uint32_t below(std::size_t n) { return n == 0 ? 0 : static_cast<uint32_t>(engine_() % n); }
    uint32_t any() { return static_cast<uint32_t>(engine_()); }
    template <typename T>
    T from(std::initializer_list<T> choices) { return choices.begin()[below(choices.size())]; }

private:
    std::mt19937 engine_;
};

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%Xh", value);
    return text;
}

// Values at the edges of what a 16-bit field holds, and near its own.
uint16_t edgeWord(Draw& d, uint16_t own) {
    switch (d.below(4)) {
    case 0: return d.from<uint16_t>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 32, 255, 256});
    case 1: return d.from<uint16_t>({0x7FFF, 0x8000, 0x8001, 0xFFFF, 0xFFFE, 0x4000, 0x1000});
    case 2: return static_cast<uint16_t>(d.from<int>({own - 1, own + 1, own * 2, own * 8, own + 320, own + 640}));
    default: return static_cast<uint16_t>(d.any());
    }
}

std::size_t pixelDataBytes(const Bytes& file, const Layout& layout) {
    return file.size() > layout.pixelDataStart ? file.size() - layout.pixelDataStart : 0;
}

// Each spoiler changes the file and says how.
using Spoiler = std::string (*)(Draw&, Bytes&, const Layout&);

struct Field {
    const char* name;
    std::size_t offset;
};
// The words the viewer reads (it takes the data offset from its own layout).
constexpr Field HeaderWords[] = {{"width", WidthField},
                                 {"height", HeightField},
                                 {"bytesPerLine", BytesPerLineField},
                                 {"bitsPerPixel", BitsPerPixelField},
                                 {"compression", CompressionField}};

std::string spoilHeaderWord(Draw& d, Bytes& file, const Layout&) {
    const Field& f = HeaderWords[d.below(std::size(HeaderWords))];
    uint16_t own = readWord(file, ImageStart + f.offset);
    uint16_t value = edgeWord(d, own);
    setHeaderWord(file, f.offset, value);
    return std::string(f.name) + " " + hex(own) + " -> " + hex(value);
}

std::string spoilImageLength(Draw& d, Bytes& file, const Layout&) {
    auto own = static_cast<uint32_t>(file.size() - ImageStart);
    uint32_t value = d.from<uint32_t>({0, 1, 0x335, own - 1, own + 1, own + 1 + d.below(0x10000), 0x10000,
                                       0x7FFFFFFF, 0xFFFFFFFF, d.any()});
    setHeaderLong(file, HeaderLongField, value);
    return "headerLong " + hex(own) + " -> " + hex(value);
}

// Cuts keep the viewer's code whole: a program whose code is missing runs
// into whatever memory holds, on DOS as here, which says nothing of the viewer.
std::string cutMended(Draw& d, Bytes& file, const Layout& layout) {
    if (file.size() <= layout.stackAreaStart) return "not cut again";
    std::size_t size = layout.stackAreaStart + d.below(file.size() - layout.stackAreaStart);
    cutTo(file, size, true);
    return "cut to " + std::to_string(size) + " bytes, MZ sizes mended";
}

std::string cutUnmended(Draw& d, Bytes& file, const Layout&) {
    std::size_t size = d.from<std::size_t>({0, d.below(0x1C), d.below(ImageStart), d.below(file.size()),
                                            file.size() - std::min(file.size(), std::size_t{1} + d.below(512))});
    cutTo(file, size, false);
    return "cut to " + std::to_string(size) + " bytes, MZ header unchanged";
}

std::string mzDescribesLess(Draw& d, Bytes& file, const Layout& layout) {
    if (file.size() <= layout.stackAreaStart) return "MZ sizes kept";
    std::size_t size = layout.stackAreaStart + d.below(file.size() - layout.stackAreaStart + 1);
    setMzSizes(file, size);
    return "MZ sizes describe " + std::to_string(size) + " of " + std::to_string(file.size()) + " bytes";
}

std::string spoilCodedBytes(Draw& d, Bytes& file, const Layout& layout) {
    std::size_t n = pixelDataBytes(file, layout);
    if (n == 0) return "no pixel data to spoil";
    std::string said = "pixel data bytes";
    for (uint32_t k = 1 + d.below(8); k > 0; --k) {
        std::size_t at = layout.pixelDataStart + d.below(n);
        file[at] = d.from<uint8_t>({0xC0, 0xFF, 0xC1, 0x00, static_cast<uint8_t>(d.any())});
        said += " " + hex(static_cast<uint32_t>(at)) + "=" + hex(file[at]);
    }
    return said;
}

// A run code whose data byte would lie past the end.
std::string endOnRunCode(Draw& d, Bytes& file, const Layout& layout) {
    if (pixelDataBytes(file, layout) == 0) return "no pixel data to end on a run code";
    file.back() = static_cast<uint8_t>(0xC0 | d.below(64));
    return "last byte " + hex(file.back());
}

std::string fillCodedData(Draw& d, Bytes& file, const Layout& layout) {
    auto value = d.from<uint8_t>({0x00, 0xC0, 0xC1, 0xFF, static_cast<uint8_t>(d.any())});
    fillPixelData(file, layout, value);
    return "pixel data all " + hex(value);
}

// DOS takes "ZM" as well: drawn as often as the two it refuses.
std::string spoilSignature(Draw& d, Bytes& file, const Layout&) {
    const char* signature = d.from<const char*>({"ZM", "ZM", "mz", "MX"});
    file[0] = static_cast<uint8_t>(signature[0]);
    file[1] = static_cast<uint8_t>(signature[1]);
    return std::string("signature ") + signature;
}

struct MzField {
    const char* name;
    std::size_t offset;
    std::initializer_list<int> values;  // -1: a value drawn at random
};

// The values keep the entry point and the code itself where the writer put
// them (see cutMended); header paragraphs move the image by whole paragraphs
// only beyond the file.
const MzField MzFields[] = {
    {"MZ bytes in last page", 0x02, {0, 1, 511, 512, 0xFFFF, -1}},
    {"MZ pages", 0x04, {0, 0xFFFF, -1}},
    {"MZ header paragraphs", 0x08, {0, 1, 0x1000, 0xFFFF}},
    {"MZ min extra paragraphs", 0x0A, {0x100, 0x8000, 0xFFFF, -1}},
    {"MZ max extra paragraphs", 0x0C, {0, 1, 0x100, -1}},
    {"MZ checksum", 0x12, {0, 0xFFFF, -1}},
    {"MZ relocation table offset", 0x18, {0, 0x1C, 0xFFFF, -1}},
    {"MZ overlay", 0x1A, {1, 0xFFFF, -1}},
};

// The initial stack: the DOS build leaves it at once for its own, while the
// host build takes the pixel data to start behind it and passes its service
// buffers through it, so the two CPUs may show different things.
const MzField MzStackFields[] = {
    {"MZ SS", 0x0E, {0, 1, 0x100, 0x1000, 0x7FFF, 0x9000, 0xFFFF}},
    {"MZ SP", 0x10, {0, 1, 2, 0x10, 0x100, 0xFFFE, 0xFFFF}},
};

// Whether DOS would load the file with the end of the viewer's code missing.
bool loadsTooLittle(const Bytes& file, const Layout& layout) {
    uint32_t lastPage = readWord(file, 0x02), pages = readWord(file, 0x04);
    uint32_t described = pages == 0 || lastPage == 0 ? pages * 512 : (pages - 1) * 512 + lastPage;
    return lastPage < 512 && described >= ImageStart && described <= file.size() &&
           described < layout.stackAreaStart;
}

std::string spoilMzFieldOf(std::span<const MzField> fields, Draw& d, Bytes& file, const Layout& layout) {
    const MzField& f = fields[d.below(fields.size())];
    int drawn = f.values.begin()[d.below(f.values.size())];
    auto value = static_cast<uint16_t>(drawn < 0 ? d.any() : static_cast<uint32_t>(drawn));
    uint16_t own = readWord(file, f.offset);
    setMzWord(file, f.offset, value);
    std::string said = std::string(f.name) + " " + hex(own) + " -> " + hex(value);
    if (!loadsTooLittle(file, layout)) return said;
    setMzWord(file, f.offset, own);  // see cutMended
    return said + " not made: it cuts the code";
}

std::string spoilMzField(Draw& d, Bytes& file, const Layout& layout) {
    return spoilMzFieldOf(MzFields, d, file, layout);
}

std::string spoilMzStack(Draw& d, Bytes& file, const Layout& layout) {
    return spoilMzFieldOf(MzStackFields, d, file, layout);
}

// Relocations in the header's spare bytes that add the load segment to
// words of the picture header, the palette or the pixel data; or a count the
// table cannot hold.
std::string spoilRelocations(Draw& d, Bytes& file, const Layout& layout) {
    constexpr std::size_t Table = 0x1C, Entries = (ImageStart - Table) / 4;
    uint32_t count = d.below(4) == 0 ? 0x8000 + d.below(0x8000) : 1 + d.below(Entries);
    setMzWord(file, 0x06, static_cast<uint16_t>(count));
    setMzWord(file, 0x18, static_cast<uint16_t>(Table));
    std::string said = "MZ relocations " + std::to_string(count) + " at";
    for (std::size_t i = 0; i < std::min<std::size_t>(count, Entries); ++i) {
        uint32_t at = d.below(2) == 0 ? 3 + d.below(0x336 - 4)
                                      : static_cast<uint32_t>(layout.pixelDataStart - ImageStart) + d.below(0x20000);
        writeWord(file, Table + i * 4, static_cast<uint16_t>(at & 0xF));
        writeWord(file, Table + i * 4 + 2, static_cast<uint16_t>(at >> 4));
        said += " " + hex(at);
    }
    return said;
}

struct Mutation {
    Spoiler spoil;
    bool cpusAgree;
    // Nothing is changed after it: the file may have become shorter than
    // its headers.
    bool last = false;
};

constexpr Mutation Mutations[] = {
    {spoilHeaderWord, true},  {spoilHeaderWord, true}, {spoilHeaderWord, true},
    {spoilImageLength, true}, {cutMended, true},       {cutUnmended, true, true},
    {mzDescribesLess, true},  {spoilCodedBytes, true}, {spoilCodedBytes, true},
    {endOnRunCode, true},     {fillCodedData, true},   {spoilSignature, true},
    {spoilMzField, true},     {spoilMzStack, false},   {spoilRelocations, true},
};

}  // namespace

Layout layoutOf(const Bytes& file) {
    std::size_t stack = ImageStart + readWord(file, 0x0E) * 16u;
    return {stack + base::StackAreaBytes, stack};
}

Bytes pictureFile(int bits, Compression compression, int width, int height) {
    std::span<const uint8_t> viewer(selfshowViewerImage, static_cast<std::size_t>(selfshowViewerImageSize));
    return picturefile::writePictureFile(testsupport::patternImage(width, height, bits), compression, viewer);
}

void setHeaderWord(Bytes& file, std::size_t field, uint16_t value) { writeWord(file, ImageStart + field, value); }

void setHeaderLong(Bytes& file, std::size_t field, uint32_t value) { writeLong(file, ImageStart + field, value); }

void setMzWord(Bytes& file, std::size_t offset, uint16_t value) { writeWord(file, offset, value); }

void setMzSizes(Bytes& file, std::size_t size) {
    writeWord(file, 0x02, static_cast<uint16_t>(size % 512));
    writeWord(file, 0x04, static_cast<uint16_t>((size + 511) / 512));
}

void cutTo(Bytes& file, std::size_t size, bool mendMz) {
    file.resize(size);
    if (mendMz) setMzSizes(file, size);
}

void fillPixelData(Bytes& file, const Layout& layout, uint8_t value) {
    std::size_t start = layout.pixelDataStart;
    if (start < file.size()) std::fill(file.begin() + static_cast<std::ptrdiff_t>(start), file.end(), value);
}

std::vector<MutatedFile> mutatedFiles(uint32_t seed, int count) {
    std::vector<MutatedFile> files;
    for (int i = 0; i < count; ++i) {
        uint32_t fileSeed = seed + static_cast<uint32_t>(i);
        Draw d(fileSeed);
        int bits = d.from({1, 2, 4, 8});
        Compression compression = d.below(2) == 0 ? Compression::raw : Compression::runLength;
        // One in eight fills a screen or more: long data, lines past 64 KB,
        // super VGA lines across banks.
        bool large = d.below(8) == 0;
        int width = large ? d.from({320, 640, 720, 800}) : 1 + static_cast<int>(d.below(96));
        int height = large ? d.from({200, 348, 350, 480}) : 1 + static_cast<int>(d.below(64));
        MutatedFile file;
        file.bytes = pictureFile(bits, compression, width, height);
        Layout layout = layoutOf(file.bytes);
        file.name = "seed " + std::to_string(fileSeed) + ": " + std::to_string(bits) + " bits " +
                    (compression == Compression::raw ? "raw " : "rle ") + std::to_string(width) + "x" +
                    std::to_string(height);
        for (uint32_t n = 1 + d.below(3); n > 0; --n) {
            const Mutation& m = Mutations[d.below(std::size(Mutations))];
            file.name += "; " + m.spoil(d, file.bytes, layout);
            file.cpusAgree = file.cpusAgree && m.cpusAgree;
            if (m.last) break;
        }
        files.push_back(std::move(file));
    }
    return files;
}

}  // namespace mutated
