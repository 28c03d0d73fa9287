#include "jobs/info_description.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "dos/this_builds_viewer.h"
#include "jobs/command_error.h"
#include "maker/targets.h"
#include "imaging/code_page_437.h"
#include "picturefile/decoder.h"
#include "picturefile/format_error.h"
#include "picturefile/line_packing.h"
#include "picturefile/reader.h"

namespace jobs {
namespace {

// What `info` tells, in order, once for the text and once for JSON. Nothing
// is what a pipe cannot tell: its length.
using Value = std::variant<int64_t, bool, std::string, std::nullptr_t>;
struct Field {
    std::string key;    // JSON member name
    std::string label;  // text line label
    Value value;
    bool numberInHex = false;  // in the text only
};
struct Section {
    std::string key;
    std::vector<Field> fields;
};

std::string hexWord(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04Xh", value);
    return text;
}

std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
    return out;
}

std::string hexBytes(std::span<const uint8_t> bytes) {
    std::string out;
    for (uint8_t b : bytes) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", b);
        out += (out.empty() ? "" : " ") + std::string(text);
    }
    return out;
}

// A header field as the tables of the MZ and picture headers describe it:
// a number, or bytes in hex or as text up to their first zero.
template <typename T>
Field headerField(const std::string& key, const std::string& label, const T& value, bool shownInHex) {
    if constexpr (std::is_integral_v<T>)
        return {key, label, int64_t{value}, shownInHex};
    else
        return {key, label, shownInHex ? hexBytes(value) : picturefile::textUpToZero(value)};
}

Section mzSection(const mz::MzHeader& mz) {
    Section section{"mz", {}};
    for (const mz::MzField& f : mz::MzFields)
        section.fields.push_back(headerField(f.key, std::string("MZ ") + f.label, mz.*f.member, f.shownInHex));
    return section;
}

Section headerSection(const picturefile::PictureHeader& h) {
    Section section{"header", {}};
    picturefile::forEachPictureHeaderField([&](const auto& f) {
        section.fields.push_back(headerField(f.key, f.label, h.*f.member, f.shownInHex));
    });
    section.fields.push_back({"coding", "coding", std::string(h.isRunLengthCoded() ? "run-length" : "raw")});
    return section;
}

// Past the image lies what DOS does not load, and so no part of the picture.
Section layoutSection(const picturefile::PictureFile& p, bool thisBuildsViewer,
                      std::optional<uint64_t> fileLength) {
    auto known = [](std::optional<uint64_t> n) { return n ? Value(static_cast<int64_t>(*n)) : Value(nullptr); };
    std::optional<uint64_t> pastImage;
    if (fileLength) pastImage = *fileLength - std::min<uint64_t>(*fileLength, p.mz.imageEnd());
    return {"layout", {
        {"viewerBytes", "viewer bytes", p.pixelDataStart},
        {"thisBuildsViewer", "this build's viewer", thisBuildsViewer},
        {"pixelDataStart", "pixel data start", p.pixelDataStart},
        {"pixelDataLength", "pixel data length", static_cast<int64_t>(p.pixelData().size())},
        {"imageLength", "image length", static_cast<int64_t>(p.image.size())},
        {"fileLength", "file length", known(fileLength)},
        {"bytesPastImage", "bytes past the image", known(pastImage)},
    }};
}

Section geometrySection(const picturefile::PictureFile& p) {
    try {
        picturefile::PixelDataExtent extent = picturefile::measurePixelData(p);
        picturefile::LineLayout line = picturefile::lineLayoutOf(p.header);
        auto stored = static_cast<int64_t>(p.pixelData().size());
        auto used = static_cast<int64_t>(extent.bytesUsed);
        return {"geometry", {
            {"width", "picture width", p.header.width},
            {"height", "picture height", p.header.height},
            {"colours", "colours", int64_t{1} << p.header.bitsPerPixel},
            {"rowsPerLine", "rows per line", line.rowsPerLine},
            {"rowBytes", "bytes per row", static_cast<int64_t>(line.rowBytes)},
            {"decodedBytes", "decoded pixel data", static_cast<int64_t>(line.lineBytes()) * p.header.height},
            {"pixelDataUsed", "pixel data used", used},
            {"pixelDataMissing", "pixel data missing", static_cast<int64_t>(extent.bytesMissing)},
            {"pixelDataUnused", "pixel data unused", stored > used ? stored - used : 0},
        }};
    } catch (const picturefile::FormatError& e) {
        return {"geometry", {{"problem", "not decodable", std::string(e.what())}}};
    }
}

constexpr uint8_t NearJump = 0xE9;

std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", value);
    return text;
}

// What no writer of pictures stores: each names the field and what it holds.
std::vector<std::string> pictureDoubts(const picturefile::PictureFile& p) {
    std::vector<std::string> doubts;
    if (p.image[0] != NearJump)
        doubts.push_back("the entry begins with " + hexByte(p.image[0]) + ", not a near jump (E9h)");
    for (const std::string& problem : picturefile::headerProblems(p.header))
        doubts.push_back("picture header: " + problem);
    if (p.pixelDataStart > p.image.size())
        doubts.push_back("the pixel data would start at image offset " + std::to_string(p.pixelDataStart) +
                         " (MZ stack segment " + hexWord(p.mz.stackSegment) + " x 16 + 512), past the image's end");
    return doubts;
}

std::vector<Section> describe(const picturefile::PictureFile& p, bool thisBuildsViewer,
                              std::optional<uint64_t> fileLength) {
    return {headerSection(p.header), layoutSection(p, thisBuildsViewer, fileLength), geometrySection(p),
            mzSection(p.mz)};
}

std::string textOf(const Field& field) {
    const Value& value = field.value;
    if (auto* n = std::get_if<int64_t>(&value))
        return field.numberInHex ? hexWord(static_cast<unsigned>(*n)) : std::to_string(*n);
    if (auto* b = std::get_if<bool>(&value)) return *b ? "yes" : "no";
    if (std::holds_alternative<std::nullptr_t>(value)) return "unknown (not a regular file)";
    return printable(std::get<std::string>(value));
}

// The file's own text (the creator tag) is in the PC's code page.
Json jsonOf(const Value& value) {
    if (auto* n = std::get_if<int64_t>(&value)) return *n;
    if (auto* b = std::get_if<bool>(&value)) return *b;
    if (std::holds_alternative<std::nullptr_t>(value)) return nullptr;
    return pc::utf8FromCodePage437(std::get<std::string>(value));
}

// The smallest of make's screens that holds a picture of this depth and
// size, as the viewer picks the mode by them: the 1-bit screens, then the
// 16-colour ones, then the 256-colour ones, each the smaller first.
std::string screenFor(const picturefile::PictureHeader& h) {
    auto smallness = [](const maker::Screen& s) { return std::pair{s.largestBits, s.width * s.height}; };
    const maker::TargetFacts* smallest = nullptr;
    for (const maker::TargetFacts& t : maker::Targets) {
        const maker::Screen& s = t.screen;
        if (h.bitsPerPixel <= s.largestBits && h.width <= s.width && h.height <= s.height &&
            (!smallest || smallness(s) < smallness(smallest->screen)))
            smallest = &t;
    }
    if (!smallest) return "larger than any screen";
    const maker::Screen& s = smallest->screen;
    return "for " + std::string(smallest->name) + " (" + std::to_string(s.width) + "x" + std::to_string(s.height) + ")";
}

std::string shortLine(const std::string& name, const picturefile::PictureFile& p, bool thisBuildsViewer) {
    const picturefile::PictureHeader& h = p.header;
    return name + ": " + std::to_string(+h.width) + "x" + std::to_string(+h.height) + ", " +
           std::to_string(int64_t{1} << std::min<int>(h.bitsPerPixel, 32)) + " colours in " +
           std::to_string(+h.bitsPerPixel) + " bits, " + (h.isRunLengthCoded() ? "run-length coded" : "raw") + ", " +
           screenFor(h) + ", " + (thisBuildsViewer ? "this build's viewer" : "another viewer") + "\n";
}

std::string textOf(const std::string& name, const std::vector<Section>& sections) {
    std::string text = "file: " + name + "\n";
    for (const Section& section : sections) {
        text += "\n";
        for (const Field& f : section.fields) text += f.label + ": " + textOf(f) + "\n";
    }
    return text;
}

Json jsonOf(const std::string& name, const std::vector<Section>& sections, const std::vector<std::string>& warnings) {
    Json json;
    json["file"] = name;
    json["warnings"] = warnings;
    for (const Section& section : sections) {
        Json& members = json[section.key] = Json::object();
        for (const Field& f : section.fields) members[f.key] = jsonOf(f.value);
    }
    return json;
}

}  // namespace

PictureDescription describePicture(const std::string& name, const std::vector<uint8_t>& bytes,
                                   std::optional<uint64_t> fileLength) {
    picturefile::PictureFile picture;
    try {
        picture = picturefile::readPictureFile(bytes);
    } catch (const picturefile::FormatError& e) {
        throw CommandError(name, e.what());
    }
    bool ours = dos::carriesThisBuildsViewer(bytes);
    PictureDescription d;
    d.warnings = pictureDoubts(picture);
    std::vector<Section> sections = describe(picture, ours, fileLength);
    d.text = textOf(name, sections);
    d.json = jsonOf(name, sections, d.warnings);
    d.shortLine = shortLine(name, picture, ours);
    return d;
}

}  // namespace jobs
