// The command's JSON documents (the run's report, `info --json`): nlohmann's
// ordered objects, whose members keep the order they are added in.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace jobs {

using Json = nlohmann::ordered_json;

// The document pretty-printed, two spaces an indent, ending in a newline.
// Strings are written as UTF-8; bytes that are not UTF-8 (a file name's)
// become U+FFFD rather than failing the command.
inline std::string jsonDocument(const Json& json) {
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace jobs
