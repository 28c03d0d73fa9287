// The format of a file a command writes follows its name: an extension (in
// any case) that names another format than the command writes is refused
// before the work, and a name without one, or standard output ("-"), gets
// the command's default.
#pragma once
#include <initializer_list>
#include <optional>
#include <string>

namespace cli {

enum class FileFormat { png, pcx, gif };

// The format `path`, given to `option`, is written in: `asked` (--format)
// when given, else the one its extension names, else the first possible.
// CommandError naming the file and the formats `option` writes when the
// extension names another, or disagrees with `asked`.
FileFormat outputFormat(const std::string& path, const std::string& option,
                        std::initializer_list<FileFormat> possible, std::optional<FileFormat> asked = {});

}  // namespace cli
