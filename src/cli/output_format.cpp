#include "output_format.h"

#include <cctype>
#include <filesystem>

#include "jobs/command_error.h"
#include "word_choices.h"

namespace cli {
namespace {

std::string lowerName(FileFormat format) {
    switch (format) {
    case FileFormat::png: return "png";
    case FileFormat::pcx: return "pcx";
    case FileFormat::gif: return "gif";
    }
    return "";
}

// "PNG", "PNG or PCX": and for the names, ".png", ".png or .pcx".
std::string either(std::initializer_list<FileFormat> formats, bool extensions) {
    std::string text;
    std::size_t i = 0;
    for (FileFormat f : formats) {
        text += i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ";
        text += extensions ? "." + lowerName(f) : upperCase(lowerName(f));
        ++i;
    }
    return text;
}

}  // namespace

FileFormat outputFormat(const std::string& path, const std::string& option,
                        std::initializer_list<FileFormat> possible, std::optional<FileFormat> asked) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (path == "-" || extension.empty()) return asked.value_or(*possible.begin());
    std::string named = extension.substr(1);
    for (char& c : named) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (asked) {
        if (named == lowerName(*asked)) return *asked;
        throw jobs::CommandError(path, "--format " + lowerName(*asked) + " writes " + upperCase(lowerName(*asked)) +
                                           "; name it ." + lowerName(*asked) + ", or without an extension");
    }
    for (FileFormat f : possible)
        if (named == lowerName(f)) return f;
    throw jobs::CommandError(path, option + " writes " + either(possible, false) + ", not " + upperCase(named) +
                                       "; name it " + either(possible, true) + ", or without an extension");
}

}  // namespace cli
