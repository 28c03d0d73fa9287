#include "jobs/dos_tail.h"

#include "jobs/command_error.h"

namespace jobs {

std::string joinDosTail(const std::vector<std::string>& words) {
    std::string tail;
    for (const std::string& word : words) tail += " " + word;
    if (tail.size() > LongestDosTail)
        throw CommandError("DOS command tail", std::to_string(tail.size()) +
                                                   " characters, longer than DOS allows (126)");
    return tail;
}

}  // namespace jobs
