// Reading input files from their start as far as a reader needs. Output
// files appear whole or not at all: they are written to a temporary file in
// the same folder and renamed over the target when complete. The name "-"
// stands for standard input where a file is read and for standard output
// where one is written (a file of that name is ./-).
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace imaging {

// A file that could not be read or written; the message starts with its name.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline bool isStandardStream(const std::filesystem::path& path) { return path == "-"; }

// What messages call a file read or written: "standard input" and
// "standard output" for "-", else its name.
std::string inputName(const std::filesystem::path& path);
std::string outputName(const std::filesystem::path& path);

// Whether writing `path` writes this process's standard output: "-", or a
// name of the file or pipe standard output is (/dev/stdout when it is one).
// Whatever else a command prints then goes to standard error.
bool writesStandardOutput(const std::filesystem::path& path);

// Calls `write` with the temporary file open for writing, then renames it
// to `path`. If `write` throws, or the data cannot be flushed or renamed,
// the temporary file is removed and `path` is left as it was. A `path` that
// names a device or pipe (/dev/stdout) is written directly. For "-" the
// data is held in memory and reaches standard output only once `write` has
// succeeded.
void writeFileWhole(const std::filesystem::path& path, const std::function<void(std::FILE*)>& write);
void writeFileWhole(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// A file, pipe or device open for reading, read only as far as its reader
// asks: a file may have a long tail nobody needs, and a pipe or a device
// (/dev/zero) may never end. FileError naming it when it cannot be opened
// or read.
class InputFile {
public:
    explicit InputFile(const std::filesystem::path& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Reads on until `size` bytes are held or the input ends.
    void readTo(std::size_t size);
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> takeBytes() { return std::move(bytes_); }
    // A regular file's length; a pipe or device has none.
    std::optional<uint64_t> length() const { return length_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool owned_ = true;  // standard input stays open
    std::optional<uint64_t> length_;
    std::vector<uint8_t> bytes_;
};

}  // namespace imaging
