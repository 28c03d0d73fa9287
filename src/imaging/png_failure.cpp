#include "imaging/png_failure.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace imaging {
namespace {

// libpng's words for the common damage, in the user's terms.
std::string inUserTerms(const char* message) {
    std::string text = message;
    const std::string crc = ": CRC error";
    if (text.size() > crc.size() && text.ends_with(crc))
        return "the " + text.substr(0, text.size() - crc.size()) + " chunk is damaged (its checksum does not match)";
    if (text == "Not enough image data") return "the image data ends before the picture is complete";
    // zlib's complaints about the compressed lines, and libpng's about
    // what they unpack to.
    if (text.starts_with("IDAT: ") || text == "bad adaptive filter value") return "the image data is damaged";
    if (text.ends_with(": invalid chunk type")) return "the file is damaged where a chunk should start";
    return text;
}

}  // namespace

void notePngError(png_structp png, png_const_charp message) {
    {  // the text's string is gone before the jump, which skips destructors
        auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
        std::snprintf(failure->message, sizeof failure->message, "%s", inUserTerms(message).c_str());
    }
    png_longjmp(png, 1);
}

void notePngWarning(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    if (!failure->firstWarning[0])
        std::snprintf(failure->firstWarning, sizeof failure->firstWarning, "%s", inUserTerms(message).c_str());
}

void readPngData(png_structp png, png_bytep data, std::size_t length) {
    auto* in = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, in) == length) return;
    png_error(png, std::ferror(in) ? std::strerror(errno) : "the file ends early");
}

void writePngData(png_structp png, png_bytep data, std::size_t length) {
    auto* out = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, out) != length) png_error(png, std::strerror(errno));
}

}  // namespace imaging
