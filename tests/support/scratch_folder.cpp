/*
 * Ties a uniquely named folder in the system's temporary directory to an object's lifetime: the
 * constructor makes it, the destructor removes it unless the running test has failed.
 */
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <system_error>

namespace testsupport {

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "selfshow-test-XXXXXX").string();
    // mkdtemp() replaces the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error(pattern + ": cannot be made: " + std::strerror(errno));
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    if (testing::Test::HasFailure()) {
        std::cerr << "kept " << path_.string() << " (the failed test's files)\n";
        return;
    }
    std::error_code ignored;  // a destructor cannot report; a leftover folder harms nothing
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
