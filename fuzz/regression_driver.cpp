// Runs a fuzzing target's entry on files, as the normal build's test of the
// inputs kept in fuzz/regressions: each argument is a file or a folder of
// them. A fault ends the process (an uncaught exception, or a sanitizer's
// report in a sanitizer build); an input after which the process has used
// more than MaxResidentBytes at once fails the test too, as the small
// files that asked for gigabytes did.
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr long MaxResidentBytes = 1L << 30;

long peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        if (std::filesystem::is_directory(argv[i])) {
            for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(argv[i]);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no input files\n");
        return 1;
    }
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("%s (%zu bytes)\n", file.c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        if (peakResidentBytes() > MaxResidentBytes) {
            std::fprintf(stderr, "%s: the process grew to %ld MB\n", file.c_str(), peakResidentBytes() >> 20);
            return 1;
        }
    }
    std::printf("%zu inputs\n", files.size());
    return 0;
}
