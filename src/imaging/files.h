// Reading input files whole. Output files appear whole or not at all: they
// are written to a temporary file in the same folder and renamed over the
// target when complete.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

namespace imaging {

// A file that could not be read or written; the message starts with its name.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls `write` with the temporary file open for writing, then renames it
// to `path`. If `write` throws, or the data cannot be flushed or renamed,
// the temporary file is removed and `path` is left as it was. A `path` that
// names a device or pipe (/dev/stdout) is written directly.
void writeFileWhole(const std::filesystem::path& path, const std::function<void(std::FILE*)>& write);
void writeFileWhole(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// The whole content of a file; FileError naming it when it cannot be read.
std::vector<uint8_t> readWholeFile(const std::filesystem::path& path);

}  // namespace imaging
