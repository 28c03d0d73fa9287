// A small JSON writer for the report and for `info --json`: one member a line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class JsonWriter {
public:
    JsonWriter& beginObject(std::string_view key = {});
    JsonWriter& endObject();
    JsonWriter& text(std::string_view key, std::string_view value);
    // An array of strings, on the member's line.
    JsonWriter& texts(std::string_view key, const std::vector<std::string>& values);
    JsonWriter& integer(std::string_view key, int64_t value);
    JsonWriter& real(std::string_view key, double value);
    JsonWriter& boolean(std::string_view key, bool value);
    JsonWriter& null(std::string_view key);

    // The document, ending in a newline, once every object is closed.
    std::string str() const { return out_ + "\n"; }

private:
    void member(std::string_view key);

    std::string out_;
    std::vector<bool> hasMembers_;  // per open object
};

// A JSON string literal. Bytes of 80h and above are taken as the code points
// U+0080..U+00FF (the DOS output is in the PC's code page, not UTF-8).
std::string jsonString(std::string_view bytes);

}  // namespace cli
