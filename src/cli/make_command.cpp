#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <iostream>
#include <map>
#include <set>
#include <span>

#include "commands.h"
#include "dos_names.h"
#include "imaging/files.h"
#include "imaging/image_input.h"
#include "jobs/command_error.h"
#include "jobs/make_picture.h"
#include "output_paths.h"
#include "word_choices.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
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
            throw jobs::CommandError(image, "standard input has no name to give its picture in a folder; "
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
    if (a.output.empty()) throw jobs::CommandError("-o", "empty path; name a picture file or a folder");
    std::vector<Job> jobs;
    std::error_code ec;
    if (!imaging::isStandardStream(a.output) && fs::is_directory(a.output, ec)) {
        jobs = folderJobs(a);
    } else {
        if (a.images.size() > 1)
            throw jobs::CommandError(imaging::outputName(a.output), "not a folder; several images need -o FOLDER");
        if (imaging::isStandardStream(a.output)) return {{a.images.front(), a.output, false, {}}};
        fs::path folder = fs::path(a.output).parent_path();
        if (folder.empty()) folder = ".";
        if (!fs::is_directory(folder, ec) || fs::path(a.output).filename().empty())
            throw jobs::CommandError(a.output, "the folder " + folder.string() + " does not exist");
        jobs.push_back({a.images.front(), a.output, false, {}});
    }
    for (const Job& job : jobs) refuseOutputOverInput(job.image, job.output, "-o");
    return jobs;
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

// The image read once (a pipe gives its bytes only once) and refused by its
// size before it is decoded and its colours chosen.
imaging::SourceImage readSized(const Job& job, const MakeArguments& a, const maker::ColourChoice& choice,
                               maker::Sizing& sizing) {
    imaging::ImageFile file = imaging::readImageFile(job.image);
    imaging::ImageInfo info = imaging::probeImage(file);
    sizing = jobs::sizingFor(imaging::inputName(job.image), info.width, info.height, a, choice);
    imaging::ReadRequest request;
    if (sizing.resized != std::pair{info.width, info.height}) request.size = sizing.resized;
    request.background = jobs::backgroundOf(a);
    return imaging::readImage(file, request);
}

void makeOne(const Job& job, const MakeArguments& a, const maker::ColourChoice& choice) {
    std::string image = imaging::inputName(job.image);
    auto since = std::chrono::steady_clock::now();
    jobs::MakeTelling telling;
    telling.step = [&](const std::string& what) {
        note(a.verbosity, image, what, since);
        since = std::chrono::steady_clock::now();
    };
    telling.warning = [&](const std::string& why) { warn(a.verbosity, image, why); };
    maker::Sizing sizing;
    imaging::SourceImage source = readSized(job, a, choice, sizing);
    jobs::MadePicture made =
        jobs::makePicture(std::move(source), sizing, a, choice, image, imaging::outputName(job.output), telling);
    imaging::writeFileWhole(job.output, made.file);
    // Written to standard output, the picture's name is for the user to give.
    bool toStandardOutput = imaging::writesStandardOutput(job.output);
    if (std::string why = pictureNameWarning(job.output.filename().string()); !why.empty() && !toStandardOutput)
        warn(a.verbosity, job.output.string(), why);

    if (a.verbosity == Verbosity::quiet) return;
    // Nothing but the picture goes to standard output when it goes there.
    std::ostream& said = toStandardOutput ? std::cerr : std::cout;
    said << imaging::outputName(job.output);
    if (job.intoFolder) said << " (from " << image << job.nameNote << ")";
    said << ": " << jobs::summaryOf(made) << "\n";
}

}  // namespace

int makeCommand(const MakeArguments& a) {
    maker::ColourChoice choice = jobs::colourChoiceOf(a);
    jobs::geometryOf(a);
    jobs::backgroundOf(a);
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
