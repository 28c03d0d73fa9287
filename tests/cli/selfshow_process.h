// Runs the selfshow command as a subprocess in a fresh folder.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace selfshow_test {

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Single quotes keep the shell from interpreting anything in the word. A quote inside closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty word becomes
// '' and so still counts as an argument.
inline std::string shellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CommandTest : public testing::Test {
protected:
    std::filesystem::path path(const std::string& name) const { return folder_ / name; }
    std::string at(const std::string& name) const { return path(name).string(); }

    // The command runs in the test program's own working directory, so files in the scratch folder
    // have to be named through at().
    Outcome selfshow(const std::vector<std::string>& args) const {
        std::string command = shellQuoted(SELFSHOW_COMMAND);
        for (const std::string& a : args) command += " " + shellQuoted(a);
        command += " >" + shellQuoted(at(".stdout")) + " 2>" + shellQuoted(at(".stderr"));
        int raw = std::system(command.c_str());
        Outcome o;
        // system() gives a wait status, not an exit code; -1 stands for a run that did not exit
        // normally.
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.out = fileText(path(".stdout"));
        o.err = fileText(path(".stderr"));
        // Removed so that folderContents() lists just what the test and the command left.
        std::filesystem::remove(path(".stdout"));
        std::filesystem::remove(path(".stderr"));
        return o;
    }

    // The names in the folder, apart from the captured output.
    std::vector<std::string> folderContents() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting lets tests compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    testsupport::ScratchFolder folder_;
};

}  // namespace selfshow_test
