// Checks the DOS viewer image after every build and prints its size.
//
//   viewer_layout_check viewer.img viewer.sym
//
// viewer.sym is `nm` output of the linked viewer. The check reads the image
// as the picture file's writer and DOS will see it: the entry jump at 0 to the
// start-up code, the empty header at 3 and palette at 36h, the size of
// viewerEnd rounded up to a paragraph, and the MZ header of a file written
// with it. Any difference fails the build.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "base/picture_layout.h"
#include "mz/mz_header.h"
#include "picturefile/writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Symbols = std::map<std::string, uint32_t>;

using base::PaletteOffset;
using base::PictureAreaEnd;
using base::PictureHeaderOffset;
using base::StackAreaBytes;
constexpr uint32_t GoalBytes = 10592;  // what the viewer may cost in front of the pixels

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Lines of `nm`: "0000036a T name".
Symbols readSymbols(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    Symbols symbols;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string value, type, name;
        if (fields >> value >> type >> name) symbols[name] = static_cast<unsigned>(std::stoul(value, nullptr, 16));
    }
    return symbols;
}

class Check {
public:
    void expect(bool ok, const std::string& what) {
        if (!ok) problems_.push_back(what);
    }
    void expectEqual(uint32_t actual, uint32_t expected, const std::string& what) {
        expect(actual == expected, what + " is " + std::to_string(actual) + ", should be " +
                                       std::to_string(expected));
    }
    bool report() const {
        for (const auto& p : problems_) std::cerr << "viewer layout check FAILED: " << p << "\n";
        return problems_.empty();
    }

private:
    std::vector<std::string> problems_;
};

uint32_t symbol(const Symbols& symbols, const std::string& name, Check& check) {
    auto it = symbols.find(name);
    check.expect(it != symbols.end(), "symbol " + name + " missing");
    return it == symbols.end() ? 0 : it->second;
}

void checkImage(const Bytes& image, const Symbols& symbols, Check& check) {
    check.expect(image.size() >= PictureAreaEnd, "image shorter than its header and palette");
    if (image.size() < PictureAreaEnd) return;
    uint32_t start = symbol(symbols, "startViewerProgram", check);
    check.expectEqual(image[0], 0xE9, "the byte at 0 (near jump)");
    check.expectEqual((3 + base::readWord(image, 1)) & 0xFFFF, start,
                      "the entry jump's target");
    check.expectEqual(symbol(symbols, "pictureHeader", check), PictureHeaderOffset, "pictureHeader");
    check.expectEqual(symbol(symbols, "picturePalette", check), PaletteOffset, "picturePalette");
    bool empty = true;
    for (std::size_t i = PictureHeaderOffset; i < PictureAreaEnd; ++i) empty = empty && image[i] == 0;
    check.expect(empty, "header and palette areas are not zero");
    uint32_t end = symbol(symbols, "viewerEnd", check);
    check.expectEqual(static_cast<uint32_t>(image.size()), (end + 15) / 16 * 16,
                      "image size (viewerEnd rounded up to 16)");
    check.expectEqual(symbol(symbols, "stackTop", check), (end + 15) / 16 * 16 + StackAreaBytes,
                      "the start-up's stack top");
}

// A one-line picture written with the image: its MZ header by the rules.
void checkWrittenFile(const Bytes& image, Check& check) {
    picturefile::IndexedImage picture;
    picture.width = 8;
    picture.height = 1;
    picture.pixels.assign(8, 1);
    Bytes file = picturefile::writePictureFile(picture, picturefile::Compression::raw, image);
    auto word = [&](std::size_t at) { return base::readWord(file, at); };
    uint32_t size = static_cast<uint32_t>(file.size());
    check.expect(file[0] == 'M' && file[1] == 'Z', "written file lacks the MZ signature");
    check.expectEqual(word(0x02), size % 512, "MZ bytes in last page");
    check.expectEqual(word(0x04), (size + 511) / 512, "MZ pages");
    check.expectEqual(word(0x06), 0, "MZ relocations");
    check.expectEqual(word(0x08), 4, "MZ header paragraphs");
    check.expectEqual(word(0x0A), 0, "MZ minimum extra paragraphs");
    check.expectEqual(word(0x0C), 0xFFFF, "MZ maximum extra paragraphs");
    check.expectEqual(word(0x0E), static_cast<uint32_t>(image.size() / 16), "MZ SS");
    check.expectEqual(word(0x10), StackAreaBytes, "MZ SP");
    check.expectEqual(word(0x14), 0, "MZ IP");
    check.expectEqual(word(0x16), 0, "MZ CS");
    check.expectEqual(word(0x18), 0x40, "MZ relocation table offset");
    check.expectEqual(base::readLong(file, mz::MzHeaderBytes + base::HeaderLongField),
                      size - static_cast<uint32_t>(mz::MzHeaderBytes),
                      "headerLong (the load image's length)");
    auto loadImage = file.begin() + mz::MzHeaderBytes;
    check.expect(std::equal(image.begin() + PictureAreaEnd, image.end(), loadImage + PictureAreaEnd) &&
                     std::equal(image.begin(), image.begin() + PictureHeaderOffset, loadImage),
                 "the writer changed the viewer's code or data");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: viewer_layout_check viewer.img viewer.sym\n";
        return 2;
    }
    try {
        Bytes image = readBytes(argv[1]);
        Check check;
        checkImage(image, readSymbols(argv[2]), check);
        if (image.size() >= PictureAreaEnd) checkWrittenFile(image, check);
        std::cout << "viewer image: " << image.size() + StackAreaBytes
                  << " bytes in front of the pixel data (goal " << GoalBytes << ")\n";
        return check.report() ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "viewer layout check FAILED: " << e.what() << "\n";
        return 1;
    }
}
