// The commands. Each returns the exit status and throws CommandError
// (or a library error naming its file) for selfshow's own errors.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct RunArguments {
    std::string machine = "vesa";
    std::optional<std::string> keys;
    std::optional<std::string> screenshot;
    std::optional<std::string> report;
    std::optional<std::string> record;
    bool window = false;
    std::string picture;
    std::vector<std::string> dosTail;
};

struct MakeArguments {
    std::string image;
    std::string output;
    bool runLength = false;
    std::optional<int> bitsPerPixel;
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
};

int runCommand(const RunArguments&);
int makeCommand(const MakeArguments&);
int infoCommand(const InfoArguments&);
int extractCommand(const ExtractArguments&);
int previewCommand(const PreviewArguments&);

}  // namespace cli
