// The commands. Each returns the exit status and throws jobs::CommandError
// (or a library error naming its file) for selfshow's own errors, which
// exit with OwnErrorStatus.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "jobs/make_picture.h"
#include "jobs/run_choice.h"
#include "output_format.h"

namespace cli {

inline constexpr int OwnErrorStatus = 125;

// What a command tells besides its errors: quiet nothing else (no progress,
// warnings or summary lines), verbose also what each step chose.
enum class Verbosity { quiet, normal, verbose };

struct RunArguments {
    std::string machine = "vesa";
    jobs::CpuChoice cpu = jobs::CpuChoice::Auto;
    std::optional<std::string> keys;
    std::optional<std::string> screenshot;
    std::optional<std::string> report;
    std::optional<std::string> record;
    std::optional<double> hold;  // seconds of virtual time
    bool loop = false;
    bool window = false;
    std::optional<double> timeLimit;  // seconds of virtual time
    std::string picture;
    std::vector<std::string> dosTail;
    Verbosity verbosity = Verbosity::normal;
};

// The picture's options, and the files around it.
struct MakeArguments : jobs::MakeOptions {
    std::vector<std::string> images;
    std::string output;  // a file for one image, or a folder
    bool force = false;
    Verbosity verbosity = Verbosity::normal;
};

struct InfoArguments {
    std::vector<std::string> pictures;
    bool json = false;     // an array with an object for each file
    bool oneLine = false;  // --short
    Verbosity verbosity = Verbosity::normal;
};

struct ExtractArguments {
    std::string picture;
    std::string output;
    Verbosity verbosity = Verbosity::normal;
    std::optional<FileFormat> format;  // otherwise the name's, or PNG
};

struct PreviewArguments {
    std::string picture;
    std::string output;
    std::optional<double> timeLimit;  // seconds of virtual time for each machine
    Verbosity verbosity = Verbosity::normal;
};

int runCommand(const RunArguments&);
int makeCommand(const MakeArguments&);
int infoCommand(const InfoArguments&);
int extractCommand(const ExtractArguments&);
int previewCommand(const PreviewArguments&);

}  // namespace cli
