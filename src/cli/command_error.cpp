#include "command_error.h"

namespace cli {
namespace {

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec))
        return std::filesystem::equivalent(a, b, ec);
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

}  // namespace

void refuseOutputOverInput(const std::filesystem::path& input, const std::filesystem::path& output,
                           const std::string& option) {
    if (sameFile(input, output))
        throw CommandError(output.string(), "the output would overwrite the input; choose another " + option);
}

}  // namespace cli
