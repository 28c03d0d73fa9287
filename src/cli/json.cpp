#include "json.h"

#include <charconv>
#include <cstdio>

namespace cli {

std::string jsonString(std::string_view bytes) {
    std::string out = "\"";
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", b);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void JsonWriter::member(std::string_view key) {
    if (hasMembers_.empty()) return;  // the document's top object
    out_ += hasMembers_.back() ? ",\n" : "\n";
    hasMembers_.back() = true;
    out_ += std::string(2 * hasMembers_.size(), ' ');
    out_ += jsonString(key) + ": ";
}

JsonWriter& JsonWriter::beginObject(std::string_view key) {
    member(key);
    out_ += "{";
    hasMembers_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    bool any = hasMembers_.back();
    hasMembers_.pop_back();
    if (any) out_ += "\n" + std::string(2 * hasMembers_.size(), ' ');
    out_ += "}";
    return *this;
}

JsonWriter& JsonWriter::text(std::string_view key, std::string_view value) {
    member(key);
    out_ += jsonString(value);
    return *this;
}

JsonWriter& JsonWriter::texts(std::string_view key, const std::vector<std::string>& values) {
    member(key);
    out_ += "[";
    for (size_t i = 0; i < values.size(); ++i) out_ += (i ? ", " : "") + jsonString(values[i]);
    out_ += "]";
    return *this;
}

JsonWriter& JsonWriter::integer(std::string_view key, int64_t value) {
    member(key);
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::real(std::string_view key, double value) {
    member(key);
    char digits[32];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
    return *this;
}

JsonWriter& JsonWriter::boolean(std::string_view key, bool value) {
    member(key);
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null(std::string_view key) {
    member(key);
    out_ += "null";
    return *this;
}

}  // namespace cli
