// The DOS command tail, as the command interpreter passes it at PSP 80h.
#pragma once
#include <string>
#include <vector>

namespace jobs {

inline constexpr std::size_t LongestDosTail = 126;

// The words joined by single spaces behind one leading space; no words give
// an empty tail. Throws CommandError when it is longer than 126 characters.
std::string joinDosTail(const std::vector<std::string>& words);

}  // namespace jobs
