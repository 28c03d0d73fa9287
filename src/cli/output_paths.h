// Outputs refused before any work, each with a CommandError naming the
// path and what to change.
#pragma once
#include <filesystem>
#include <string>

namespace cli {

// Refuses an output path that names the input file by any path or link (the
// same file, or for an output not there yet the same path once links are
// resolved), so that a command never overwrites what it reads. `option`
// names what to change ("-o", "--screenshot").
void refuseOutputOverInput(const std::filesystem::path& input, const std::filesystem::path& output,
                           const std::string& option);

// Refuses two outputs that name one file (by any path or link, as above):
// one would be written over the other.
void refuseOutputsOnOneFile(const std::filesystem::path& first, const std::string& firstOption,
                            const std::filesystem::path& second, const std::string& secondOption);

// Refuses, before any work, an output that cannot be written where it is
// named: its folder missing, or a folder in its place. "-" (standard
// output) passes.
void refuseUnwritableOutput(const std::filesystem::path& output, const std::string& option);

}  // namespace cli
