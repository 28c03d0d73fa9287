// Words of the command line chosen from a list: the list as a sentence
// names it, and the nearest of its words to a misspelt one.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace cli {

// `text` with its ASCII letters in upper case.
std::string upperCase(std::string text);

// "a, b or c".
std::string oneOf(const std::vector<std::string>& words);

// The word of `words` that `typed` most likely meant: one within two edits
// (an insertion, a deletion, a change or a swap of neighbours) or one that
// it begins, the nearest first; nothing when none is that near.
std::optional<std::string> nearestWord(const std::string& typed, const std::vector<std::string>& words);

}  // namespace cli
