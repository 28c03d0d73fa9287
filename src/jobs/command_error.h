// An error of selfshow itself (a bad file, a bad option): "SUBJECT:
// PROBLEM", which the command prints behind "selfshow: " and the page shows
// as it is.
#pragma once
#include <stdexcept>
#include <string>

namespace jobs {

class CommandError : public std::runtime_error {
public:
    CommandError(const std::string& subject, const std::string& problem)
        : std::runtime_error(subject + ": " + problem) {}
};

}  // namespace jobs
