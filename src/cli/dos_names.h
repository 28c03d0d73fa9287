// DOS file names: at most 8 characters, then at most a dot and 3 more, each
// a letter or digit of ASCII or one of the signs DOS allows. DOS shows them
// in upper case.
#pragma once
#include <functional>
#include <string>

namespace cli {

// Why `name` is not a DOS file name (every reason, in words), or nothing
// when it is one.
std::string dosNameProblem(const std::string& name);

// The first part of a DOS name made from `text`: letters in upper case
// (accented Latin letters without their accents), what DOS does not take
// left out, at most 8 kept; "PICTURE" when nothing is left.
std::string dosStem(const std::string& text);

// A DOS name like `name`: its stem as dosStem makes it and its extension
// (after the last dot) the same way, at most 3.
std::string dosNameLike(const std::string& name);

// `stem` (a dosStem) if `free` takes it, else the first of STEM~2, STEM~3
// ... (the stem cut to leave room) that it takes.
std::string firstFreeStem(const std::string& stem, const std::function<bool(const std::string&)>& free);

}  // namespace cli
