/*
 * Checks output paths and throws CommandError for one that must not be written, touching no file
 * itself. Two paths are compared by file identity when both exist, else by where each would lead.
 */
#include "output_paths.h"

#include "jobs/command_error.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// Where a file not there yet will be: links followed, those that lead
// nowhere yet too (a file written through one lands where it points).
fs::path destination(const fs::path& path) {
    std::error_code ec;
    fs::path followed = fs::absolute(path, ec);
    // The limit ends the walk when links point in a circle. A relative target counts from the
    // link's own folder: /a/out leading to ../b/x becomes /a/../b/x, which the last step turns
    // into /b/x.
    for (int link = 0; link < 40 && fs::is_symlink(fs::symlink_status(followed, ec)); ++link)
        followed = followed.parent_path() / fs::read_symlink(followed, ec);
    return fs::weakly_canonical(followed, ec);
}

// Standard input and output ("-") are never a file named by a path here.
bool sameFile(const fs::path& a, const fs::path& b) {
    if (a == "-" || b == "-") return false;
    std::error_code ec;
    // Identity also catches two hard links to one file, whose paths differ even when resolved.
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return destination(a) == destination(b);
}

}  // namespace

void refuseOutputOverInput(const std::filesystem::path& input, const std::filesystem::path& output,
                           const std::string& option) {
    if (sameFile(input, output))
        throw jobs::CommandError(output.string(), "the output would overwrite the input; choose another " + option);
}

void refuseOutputsOnOneFile(const std::filesystem::path& first, const std::string& firstOption,
                            const std::filesystem::path& second, const std::string& secondOption) {
    if (sameFile(first, second))
        throw jobs::CommandError(second.string(), firstOption + " " + first.string() + " and " + secondOption + " " +
                                                      second.string() + " name one file: one output would overwrite the other");
}

void refuseUnwritableOutput(const std::filesystem::path& output, const std::string& option) {
    if (output == "-") return;
    // With no path to show, the error names the option instead.
    if (output.empty()) throw jobs::CommandError(option, "empty path; name a file");
    std::error_code ec;
    if (fs::is_directory(output, ec))
        throw jobs::CommandError(output.string(), "is a folder; " + option + " names the file to write");
    fs::path folder = output.parent_path();
    // A bare name such as "out.png" has an empty parent, which is no directory to the check below;
    // it means the current folder.
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec))
        throw jobs::CommandError(output.string(), "the folder " + folder.string() + " does not exist");
}

}  // namespace cli
