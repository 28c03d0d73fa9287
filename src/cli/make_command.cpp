#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <set>
#include <span>

#include "command_error.h"
#include "commands.h"
#include "imaging/files.h"
#include "imaging/image_input.h"
#include "maker/picture_colours.h"
#include "mz/mz_header.h"
#include "picture_conversion.h"
#include "picturefile/line_packing.h"
#include "picturefile/stack_area.h"
#include "picturefile/writer.h"
#include "dos/this_builds_viewer.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// DOS and its command interpreter keep about 40 KB of a 640 KB machine;
// the rest holds the load image (the viewer, its stack and the pixel data).
constexpr std::size_t LargestLoadImage = 600 * 1024;

struct Job {
    fs::path image;
    fs::path output;
    bool intoFolder = false;
};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::vector<Job> jobsOf(const MakeArguments& a) {
    if (a.output.empty()) throw CommandError("-o", "empty path; name a picture file or a folder");
    std::vector<Job> jobs;
    std::error_code ec;
    if (fs::is_directory(a.output, ec)) {
        std::set<fs::path> outputs;
        for (const std::string& image : a.images) {
            fs::path output = fs::path(a.output) / (upper(fs::path(image).stem().string()) + ".EXE");
            if (!outputs.insert(output).second)
                throw CommandError(output.string(), "two of the images would make this picture; make them one at a time");
            jobs.push_back({image, output, true});
        }
    } else {
        if (a.images.size() > 1)
            throw CommandError(a.output, "not a folder; several images need -o FOLDER");
        fs::path folder = fs::path(a.output).parent_path();
        if (folder.empty()) folder = ".";
        if (!fs::is_directory(folder, ec) || fs::path(a.output).filename().empty())
            throw CommandError(a.output, "the folder " + folder.string() + " does not exist");
        jobs.push_back({a.images.front(), a.output, false});
    }
    for (const Job& job : jobs) refuseOutputOverInput(job.image, job.output, "-o");
    return jobs;
}

std::pair<int, int> sizeOf(const std::string& text) {
    int width = 0, height = 0;
    char x = 0, rest = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || (x != 'x' && x != 'X') ||
        width < 1 || height < 1 || width > 32767 || height > 32767)
        throw CommandError("--size", "'" + text + "' is not WIDTHxHEIGHT with each 1 to 32767");
    return {width, height};
}

imaging::PngColour colourOf(const std::string& text) {
    std::string hex = text.starts_with("#") ? text.substr(1) : text;
    unsigned value = 0;
    char rest = 0;
    if (hex.size() != 6 || std::sscanf(hex.c_str(), "%6x%c", &value, &rest) != 1)
        throw CommandError("--background", "'" + text + "' is not a colour RRGGBB in hexadecimal");
    return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

maker::ColourChoice choiceOf(const MakeArguments& a) {
    maker::Screen screen = maker::screenOf(a.target);
    maker::ColourChoice choice;
    choice.target = a.target;
    choice.dither = a.dither;
    choice.bits = a.bitsPerPixel.value_or(screen.defaultBits);
    if (choice.bits > screen.largestBits)
        throw CommandError("--bits", std::to_string(choice.bits) + ": the " + maker::nameOf(a.target) +
                                         " screen shows at most " + std::to_string(screen.largestBits) +
                                         " bits per pixel");
    int most = 1 << choice.bits;
    if (a.target == maker::Target::ega) most = std::min(most, 16);
    choice.colours = a.colours.value_or(most);
    if (choice.colours > most)
        throw CommandError("--colours", std::to_string(choice.colours) + ": " + std::to_string(choice.bits) +
                                            " bits per pixel hold at most " + std::to_string(most));
    return choice;
}

// Letters, digits and the signs DOS allows, at most 8 of them, then at most
// a dot and 3 more.
bool isDosName(const std::string& name) {
    auto allowed = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::string("!#$%&'()-@^_`{}~").find(c) != std::string::npos;
    };
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    for (char c : base + extension)
        if (!allowed(c)) return false;
    return true;
}

int coloursUsed(const picturefile::IndexedImage& picture) {
    std::array<bool, 256> used{};
    for (uint8_t index : picture.pixels) used[index] = true;
    return static_cast<int>(std::count(used.begin(), used.end(), true));
}

std::size_t loadImageBytes(const std::vector<uint8_t>& file) { return file.size() - mz::MzHeaderBytes; }

std::size_t rawPixelBytes(int width, int height, int bits) {
    return picturefile::storedLineLayout(width, bits).lineBytes() * static_cast<std::size_t>(height);
}

// The largest size of the picture's shape whose uncoded load image fits.
std::pair<int, int> sizeThatFits(const picturefile::IndexedImage& picture, std::size_t overhead) {
    for (double scale = 0.99;; scale *= 0.99) {
        int w = std::max(1, static_cast<int>(picture.width * scale));
        int h = std::max(1, static_cast<int>(picture.height * scale));
        if (overhead + rawPixelBytes(w, h, picture.bitsPerPixel) <= LargestLoadImage || (w == 1 && h == 1))
            return {w, h};
    }
}

// The file in the coding asked for (or the smaller), refused when DOS could
// not load it.
std::vector<uint8_t> pictureFile(const picturefile::IndexedImage& picture, Coding coding, const Job& job,
                                 bool& runLength) {
    std::vector<uint8_t> raw, coded;
    if (coding != Coding::runLength) raw = picturefile::writePictureFile(picture, picturefile::Compression::raw, dos::thisBuildsViewerImage());
    coded = picturefile::writePictureFile(picture, picturefile::Compression::runLength, dos::thisBuildsViewerImage());
    runLength = coding == Coding::runLength || (coding == Coding::smaller && coded.size() < raw.size());
    std::vector<uint8_t>& file = runLength ? coded : raw;
    if (loadImageBytes(file) <= LargestLoadImage) return std::move(file);

    std::string problem = "a load image of " + std::to_string(loadImageBytes(file)) +
                          " bytes; DOS on a 640 KB machine leaves a program about " +
                          std::to_string(LargestLoadImage) + " (600 KB)";
    if (!runLength && loadImageBytes(coded) <= LargestLoadImage)
        throw CommandError(job.output.string(), problem + "; run-length coded it is " +
                                                    std::to_string(loadImageBytes(coded)) +
                                                    " bytes, which fits (--rle)");
    auto [w, h] = sizeThatFits(picture, dos::thisBuildsViewerImage().size() + picturefile::StackAreaBytes);
    throw CommandError(job.output.string(), problem + "; at --size " + std::to_string(w) + "x" +
                                                std::to_string(h) + " it fits uncoded");
}

void warn(const fs::path& subject, const std::string& problem) {
    std::cerr << "selfshow: " << subject.string() << ": warning: " << problem << "\n";
}

void makeOne(const Job& job, const MakeArguments& a, const maker::ColourChoice& choice) {
    if (job.intoFolder && !a.force && fs::exists(job.output))
        throw CommandError(job.output.string(), "already there; --force replaces it");
    imaging::ImageInfo info = imaging::probeImage(job.image);
    std::pair<int, int> own{info.width, info.height};
    std::pair<int, int> size = a.size ? sizeOf(*a.size)
                               : a.noResize ? own
                                            : maker::fittedSize(info.width, info.height, maker::screenOf(a.target));
    imaging::ReadRequest request;
    if (size != own) request.size = size;
    if (a.background) request.background = colourOf(*a.background);
    imaging::SourceImage source = imaging::readImage(job.image, request);

    bool kept = source.indexed && maker::fitsAsItIs(*source.indexed, choice);
    picturefile::IndexedImage picture =
        kept ? pictureFromPng(*source.indexed, choice.bits, job.image.string()) : maker::pictureOf(source.rgb, choice);
    // Only where the screen could show more: cga and hercules show 1 bit and no other.
    if (choice.bits == 1 && !kept && maker::screenOf(a.target).largestBits > 1) {
        std::string why = maker::twoColourWarning(source.rgb);
        if (!why.empty()) warn(job.image, why);
    }
    bool runLength = false;
    std::vector<uint8_t> file = pictureFile(picture, a.coding, job, runLength);
    imaging::writeFileWhole(job.output, file);
    if (!isDosName(job.output.filename().string()))
        warn(job.output, "not a DOS file name (at most 8 characters, a dot and 3 more)");

    double psnr = maker::peakSignalToNoise(source.rgb, picture.pixels, maker::shownColours(picture));
    char quality[32];
    std::snprintf(quality, sizeof quality, std::isinf(psnr) ? "exact" : "PSNR %.1f dB", psnr);
    std::cout << job.output.string() << ": " << picture.width << " x " << picture.height << ", "
              << coloursUsed(picture) << " colours in " << picture.bitsPerPixel << " bits"
              << (kept ? " (its own palette)" : "") << ", " << (runLength ? "run-length coded" : "raw") << ", "
              << file.size() << " bytes, " << quality << "\n";
}

}  // namespace

int makeCommand(const MakeArguments& a) {
    maker::ColourChoice choice = choiceOf(a);
    if (a.size) sizeOf(*a.size);
    if (a.background) colourOf(*a.background);
    std::vector<Job> jobs = jobsOf(a);
    if (jobs.size() == 1) {
        makeOne(jobs.front(), a, choice);
        return 0;
    }
    // Each picture on its own: one that fails leaves the others made.
    int status = 0;
    for (const Job& job : jobs) {
        try {
            makeOne(job, a, choice);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            std::cerr << "selfshow: " << e.what() << "\n";
            status = OwnErrorStatus;
        }
    }
    return status;
}

}  // namespace cli
