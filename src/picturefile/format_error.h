// What is wrong with a picture file; callers put the file's name in front.
#pragma once
#include <stdexcept>

namespace picturefile {

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace picturefile
