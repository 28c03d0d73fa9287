// The commands. Each returns the exit status and throws CommandError
// (or a library error naming its file) for selfshow's own errors.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "maker/colours.h"
#include "maker/placement.h"
#include "maker/targets.h"
#include "run_choice.h"

namespace cli {

struct RunArguments {
    std::string machine = "vesa";
    CpuChoice cpu = CpuChoice::Auto;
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
};

enum class Coding { smaller, raw, runLength };

struct MakeArguments {
    std::vector<std::string> images;
    std::string output;  // a file for one image, or a folder
    maker::Target target = maker::Target::svga;
    std::optional<int> bitsPerPixel;
    std::optional<int> colours;
    maker::Dither dither = maker::Dither::floydSteinberg;
    Coding coding = Coding::smaller;
    bool noResize = false;
    std::optional<std::string> size;        // a geometry: WxH, WxH>, WxH!, WxH^, W or xH
    maker::Gravity gravity = maker::Gravity::center;
    std::optional<std::string> background;  // RRGGBB
    bool force = false;
};

struct InfoArguments {
    std::string picture;
    bool json = false;
};

struct ExtractArguments {
    std::string picture;
    std::string output;
};

struct PreviewArguments {
    std::string picture;
    std::string output;
    std::optional<double> timeLimit;  // seconds of virtual time for each machine
};

int runCommand(const RunArguments&);
int makeCommand(const MakeArguments&);
int infoCommand(const InfoArguments&);
int extractCommand(const ExtractArguments&);
int previewCommand(const PreviewArguments&);

}  // namespace cli
