#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace morvex::testing {

struct ProcessResult {
    bool finished = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The test helper program (AppTestHelper.cpp), as built.
std::filesystem::path HelperPath();
// Puts a copy of the helper at `path`, making its folders, to run it under another name or from
// another folder.
void CopyHelperTo(const std::filesystem::path& path);
// Runs `program` to its end (at most a minute) with `arguments` (UTF-8) and no input, in this
// process's environment; its output and error with "\n" line ends on every system.
ProcessResult RunHelper(const std::filesystem::path& program,
                        const std::vector<std::string>& arguments);

} // namespace morvex::testing
