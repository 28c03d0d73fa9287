#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <span>

#include "colour_names.h"
#include "command_error.h"
#include "commands.h"
#include "imaging/files.h"
#include "imaging/image_input.h"
#include "dos_names.h"
#include "maker/dos_limits.h"
#include "maker/ega_palette.h"
#include "maker/geometry.h"
#include "maker/picture_colours.h"
#include "maker/placement.h"
#include "mz/mz_header.h"
#include "picture_conversion.h"
#include "picturefile/stack_area.h"
#include "picturefile/writer.h"
#include "dos/this_builds_viewer.h"
#include "word_choices.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using maker::Colour;

struct Job {
    fs::path image;
    fs::path output;
    bool intoFolder = false;
    std::string nameNote;  // in a folder: why the picture got another name than the image's own
};

// In a folder each image gets a DOS name of its own: its stem made valid,
// and on a clash, with another image of the run or (unless --force) a file
// already there in any case, STEM~2, STEM~3 and so on.
std::vector<Job> folderJobs(const MakeArguments& a) {
    for (const std::string& image : a.images)
        if (imaging::isStandardStream(image))
            throw CommandError(image, "standard input has no name to give its picture in a folder; "
                                      "make it alone with -o FILE");
    std::set<std::string> there;
    for (const fs::directory_entry& entry : fs::directory_iterator(a.output))
        there.insert(upperCase(entry.path().filename().string()));
    std::map<std::string, fs::path> taken;  // name: the image of the run that took it
    std::vector<Job> jobs;
    for (const std::string& image : a.images) {
        std::string stem = dosStem(fs::path(image).stem().string());
        auto free = [&](const std::string& candidate) {
            std::string name = candidate + ".EXE";
            return !taken.contains(name) && (!there.contains(name) || (a.force && fs::exists(fs::path(a.output) / name)));
        };
        std::string name = firstFreeStem(stem, free) + ".EXE";
        std::string note;
        if (name != stem + ".EXE")
            note = taken.contains(stem + ".EXE") ? "; " + stem + ".EXE went to " + taken[stem + ".EXE"].string()
                                                 : "; " + stem + ".EXE is already there, --force replaces it";
        taken[name] = image;
        jobs.push_back({image, fs::path(a.output) / name, true, note});
    }
    return jobs;
}

std::vector<Job> jobsOf(const MakeArguments& a) {
    if (a.output.empty()) throw CommandError("-o", "empty path; name a picture file or a folder");
    std::vector<Job> jobs;
    std::error_code ec;
    if (!imaging::isStandardStream(a.output) && fs::is_directory(a.output, ec)) {
        jobs = folderJobs(a);
    } else {
        if (a.images.size() > 1)
            throw CommandError(imaging::outputName(a.output), "not a folder; several images need -o FOLDER");
        if (imaging::isStandardStream(a.output)) return {{a.images.front(), a.output, false, {}}};
        fs::path folder = fs::path(a.output).parent_path();
        if (folder.empty()) folder = ".";
        if (!fs::is_directory(folder, ec) || fs::path(a.output).filename().empty())
            throw CommandError(a.output, "the folder " + folder.string() + " does not exist");
        jobs.push_back({a.images.front(), a.output, false, {}});
    }
    for (const Job& job : jobs) refuseOutputOverInput(job.image, job.output, "-o");
    return jobs;
}

maker::Geometry geometryOf(const MakeArguments& a) {
    if (!a.size) return maker::screenGeometry(maker::screenOf(a.target));
    std::optional<maker::Geometry> g = maker::parseGeometry(*a.size);
    if (!g)
        throw CommandError("--size", "'" + *a.size +
                                         "' is not WxH, WxH>, WxH!, WxH^, W or xH with each side 1 to 32767");
    return *g;
}

imaging::PngColour colourOf(const std::string& text) {
    if (std::optional<imaging::PngColour> colour = colourNamed(text)) return *colour;
    throw CommandError("--background", "'" + text + "' is not a colour: #RRGGBB, RRGGBB, #RGB or a CSS colour name");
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

int coloursUsed(const picturefile::IndexedImage& picture) {
    std::array<bool, 256> used{};
    for (uint8_t index : picture.pixels) used[index] = true;
    return static_cast<int>(std::count(used.begin(), used.end(), true));
}

std::size_t loadImageBytes(const std::vector<uint8_t>& file) { return file.size() - mz::MzHeaderBytes; }

// The viewer and its stack, in front of the pixel data.
std::size_t viewerBytes() { return dos::thisBuildsViewerImage().size() + picturefile::StackAreaBytes; }

// What the picture is padded to: the screen where the image is placed by
// padding, nothing for northwest.
std::pair<int, int> paddedTo(const MakeArguments& a) {
    if (a.gravity == maker::Gravity::northwest) return {0, 0};
    maker::Screen screen = maker::screenOf(a.target);
    return {screen.width, screen.height};
}

// The file in the coding asked for (or the smaller), refused when the coded
// pixels came out too long for DOS to load (the size check has ruled out the rest).
std::vector<uint8_t> pictureFile(const picturefile::IndexedImage& picture, const maker::Box& image,
                                 const MakeArguments& a, const Job& job, bool& runLength) {
    Coding coding = a.coding;
    std::vector<uint8_t> raw, coded;
    if (coding != Coding::runLength) raw = picturefile::writePictureFile(picture, picturefile::Compression::raw, dos::thisBuildsViewerImage());
    if (coding != Coding::raw) coded = picturefile::writePictureFile(picture, picturefile::Compression::runLength, dos::thisBuildsViewerImage());
    runLength = coding == Coding::runLength || (coding == Coding::smaller && coded.size() < raw.size());
    std::vector<uint8_t>& file = runLength ? coded : raw;
    if (loadImageBytes(file) <= maker::LargestLoadImage) return std::move(file);

    auto [w, h] = maker::sizeThatFits({image.width, image.height, picture.bitsPerPixel}, paddedTo(a), viewerBytes());
    throw CommandError(imaging::outputName(job.output), "a load image of " + std::to_string(loadImageBytes(file)) +
                                                " bytes; DOS on a 640 KB machine leaves a program about " +
                                                std::to_string(maker::LargestLoadImage) + " (600 KB); at --size " +
                                                std::to_string(w) + "x" + std::to_string(h) + " it fits uncoded");
}

void warn(Verbosity verbosity, const fs::path& subject, const std::string& problem) {
    if (verbosity != Verbosity::quiet) std::cerr << "selfshow: " << subject.string() << ": warning: " << problem << "\n";
}

// What a step chose, for --verbose, with the time since `since`.
void note(Verbosity verbosity, const fs::path& subject, const std::string& what,
          std::chrono::steady_clock::time_point since) {
    if (verbosity != Verbosity::verbose) return;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
    std::cerr << "selfshow: " << subject.string() << ": " << what << " (" << ms.count() << " ms)\n";
}

const char* ditherName(maker::Dither d) {
    switch (d) {
        case maker::Dither::none: return "no dithering";
        case maker::Dither::floydSteinberg: return "Floyd-Steinberg dithering";
        case maker::Dither::ordered: return "ordered dithering";
    }
    return "";
}

// Why DOS would not start the picture by the name it is written under, and
// a name it would, or nothing when it would: DOS starts a program by a DOS
// file name and, for a picture, only by its .EXE.
std::string pictureNameWarning(const std::string& name) {
    std::string why = dosNameProblem(name);
    if (!why.empty()) why = "not a DOS file name: " + why;
    if (upperCase(fs::path(name).extension().string()) != ".EXE")
        why += (why.empty() ? "" : ", and ") + std::string("DOS starts a picture only by a name ending in .EXE");
    if (why.empty()) return why;
    return why + "; " + dosNameLike(fs::path(name).replace_extension(".EXE").string()) + " would do";
}

// Why the viewer will show the picture in another mode than the target's,
// or nothing when it shows it in the target's.
std::string otherModeWarning(const picturefile::IndexedImage& picture, const MakeArguments& a) {
    maker::Target shown = maker::shownOn(a.target, picture.bitsPerPixel, picture.width, picture.height);
    maker::Screen made = maker::screenOf(a.target), on = maker::screenOf(shown);
    if (made.width == on.width && made.height == on.height) return {};
    std::string size = std::to_string(picture.width) + "x" + std::to_string(picture.height);
    std::string why = "a picture of " + size + " in " + std::to_string(picture.bitsPerPixel) +
                      " bits is shown in " + maker::modeOf(shown) + ", not in " + maker::modeOf(a.target) +
                      " that --target " + maker::nameOf(a.target) + " is for";
    if (shown == maker::Target::vga256) return why + "; --gravity other than northwest pads it to " + std::to_string(made.width) + "x" + std::to_string(made.height);
    if (shown == maker::Target::svga) return why + "; a plain VGA shows its top-left 320x200";
    return why;
}

// The image as it lies on the screen: resized, cut (WxH^), and where it
// goes in a picture padded up to the screen by --gravity.
struct Placed {
    imaging::RgbImage image;
    std::optional<imaging::PaletteImage> indexed;
    int width = 0, height = 0;  // the picture's
    maker::Box box;             // where the image lies in it
    Colour background;
};

Placed placedImage(const Job& job, const MakeArguments& a, const maker::ColourChoice& choice) {
    // Read once: a pipe gives its bytes only once.
    imaging::ImageFile file = imaging::readImageFile(job.image);
    imaging::ImageInfo info = imaging::probeImage(file);
    std::pair<int, int> own{info.width, info.height};
    maker::Sizing sizing = a.noResize ? maker::Sizing{own, own}
                                      : maker::sizingOf(info.width, info.height, geometryOf(a), maker::screenOf(a.target));
    // Refused before the image is decoded and its colours chosen.
    std::string problem = maker::sizeProblem({sizing.kept.first, sizing.kept.second, choice.bits}, paddedTo(a),
                                             {a.coding != Coding::runLength, a.coding != Coding::raw}, viewerBytes());
    if (!problem.empty()) throw CommandError(imaging::inputName(job.image), problem);
    imaging::ReadRequest request;
    if (sizing.resized != own) request.size = sizing.resized;
    if (a.background) request.background = colourOf(*a.background);
    imaging::SourceImage source = imaging::readImage(file, request);
    if (sizing.kept != sizing.resized) {
        maker::Box box = maker::placed(sizing.kept.first, sizing.kept.second, source.rgb.width, source.rgb.height, a.gravity);
        source.rgb = maker::cut(source.rgb, box);
        if (source.indexed) {
            source.indexed->indices = maker::cut(source.indexed->indices, source.indexed->width, 1, box);
            source.indexed->width = box.width;
            source.indexed->height = box.height;
        }
    }

    Placed p;
    auto [width, height, bits] = maker::paddedPicture({source.rgb.width, source.rgb.height, choice.bits}, paddedTo(a));
    p.width = width, p.height = height;
    p.box = maker::placed(source.rgb.width, source.rgb.height, width, height, a.gravity);
    p.background = {request.background.red, request.background.green, request.background.blue};
    p.image = std::move(source.rgb);
    p.indexed = std::move(source.indexed);
    return p;
}

// Whether the screen shows entry 0 beside the image: the padding, or (for
// northwest) the rest of the screen, which the viewer clears to entry 0.
bool surrounded(const Placed& p, const MakeArguments& a, int bits) {
    maker::Screen screen = maker::screenOf(maker::shownOn(a.target, bits, p.width, p.height));
    return p.box.width < screen.width || p.box.height < screen.height;
}

void makeOne(const Job& job, const MakeArguments& a, const maker::ColourChoice& choice) {
    auto started = std::chrono::steady_clock::now();
    std::string image = imaging::inputName(job.image);
    Placed placed = placedImage(job, a, choice);
    const maker::Box& box = placed.box;
    bool around = choice.bits > 1 && surrounded(placed, a, choice.bits);
    bool kept = placed.indexed && maker::fitsAsItIs(*placed.indexed, choice);
    note(a.verbosity, image,
         "size: the image " + std::to_string(box.width) + "x" + std::to_string(box.height) + " at " +
             std::to_string(box.x) + "," + std::to_string(box.y) + " of " + std::to_string(placed.width) + "x" +
             std::to_string(placed.height),
         started);
    auto coloured = std::chrono::steady_clock::now();
    picturefile::IndexedImage picture;
    if (kept) {
        Colour shown = a.target == maker::Target::ega ? maker::nearestEgaColour(placed.background) : placed.background;
        if (around && !maker::putBackgroundFirst(*placed.indexed, shown, choice.colours)) {
            const imaging::PngColour& zero = placed.indexed->palette.at(0);
            warn(a.verbosity, image, "no palette entry is free for the background " + maker::hexOf(shown) +
                                         "; the screen around the image shows entry 0's colour, " +
                                         maker::hexOf({zero.red, zero.green, zero.blue}));
        }
        picture = pictureFromPng(*placed.indexed, choice.bits, image);
    } else {
        maker::ColourChoice own = choice;
        if (around) own.background = placed.background;
        picture = maker::pictureOf(placed.image, own);
    }
    // Entry 0 is what the screen shows around the image, and a 1-bit
    // screen's unlit pixels.
    std::vector<uint8_t> inBox = picture.pixels;
    picture.pixels = maker::padded(inBox, placed.width, placed.height, box, std::array<uint8_t, 1>{0});
    picture.width = placed.width;
    picture.height = placed.height;
    note(a.verbosity, image,
         "colours: " + (kept ? std::string("the image's own palette") : std::to_string(choice.colours) +
                                   " chosen with " + ditherName(choice.dither)) +
             ", in " + std::to_string(picture.bitsPerPixel) + " bits; shown in " +
             maker::modeOf(maker::shownOn(a.target, picture.bitsPerPixel, picture.width, picture.height)),
         coloured);
    // Only where the screen could show more: cga and hercules show 1 bit and no other.
    if (choice.bits == 1 && !kept && maker::screenOf(a.target).largestBits > 1) {
        std::string why = maker::twoColourWarning(placed.image);
        if (!why.empty()) warn(a.verbosity, image, why);
    }
    if (std::string why = otherModeWarning(picture, a); !why.empty()) warn(a.verbosity, image, why);
    bool runLength = false;
    auto coded = std::chrono::steady_clock::now();
    std::vector<uint8_t> file = pictureFile(picture, box, a, job, runLength);
    note(a.verbosity, image,
         std::string("coding: ") + (runLength ? "run-length" : "raw") +
             (a.coding == Coding::smaller ? ", the smaller" : ", as asked") + ", " + std::to_string(file.size()) +
             " bytes",
         coded);
    imaging::writeFileWhole(job.output, file);
    // Written to standard output, the picture's name is for the user to give.
    bool toStandardOutput = imaging::writesStandardOutput(job.output);
    if (std::string why = pictureNameWarning(job.output.filename().string()); !why.empty() && !toStandardOutput)
        warn(a.verbosity, job.output.string(), why);

    if (a.verbosity == Verbosity::quiet) return;
    double psnr = maker::peakSignalToNoise(placed.image, inBox, maker::shownColours(picture));
    char quality[32];
    std::snprintf(quality, sizeof quality, std::isinf(psnr) ? "exact" : "PSNR %.1f dB", psnr);
    // Nothing but the picture goes to standard output when it goes there.
    std::ostream& said = toStandardOutput ? std::cerr : std::cout;
    said << imaging::outputName(job.output);
    if (job.intoFolder) said << " (from " << image << job.nameNote << ")";
    said << ": " << picture.width << " x " << picture.height;
    if (picture.width != box.width || picture.height != box.height)
        said << " (the image " << box.width << " x " << box.height << " at " << box.x << ", " << box.y << ")";
    said << ", " << coloursUsed(picture) << " colours in " << picture.bitsPerPixel << " bits"
              << (kept ? " (its own palette)" : "") << ", " << (runLength ? "run-length coded" : "raw") << ", "
              << file.size() << " bytes, " << quality << "\n";
}

}  // namespace

int makeCommand(const MakeArguments& a) {
    maker::ColourChoice choice = choiceOf(a);
    geometryOf(a);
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
