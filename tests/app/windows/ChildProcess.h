#pragma once

#include "HelperProcess.h"
#include "common/windows/UniqueHandle.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace morvex::testing {

// A program run as a child process: its standard input a pipe this object holds open until
// CloseInput(), its standard output and error read as they come. Ended at the end of the object
// if it still runs.
class ChildProcess {
public:
    // Starts `program` with `arguments` (UTF-8, each quoted as the C runtime reads them back).
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of standard output, without its end; false when the output ends, or a
    // minute passes, first.
    bool ReadLine(std::string& line);
    void CloseInput();
    // Ends the process at once, as a crash or the task manager would.
    void Kill();
    // Waits for the process to end (at most a minute; then it is killed) and gives what it wrote.
    ProcessResult Finish();

private:
    struct Output;
    UniqueHandle m_process;
    UniqueHandle m_input;
    std::unique_ptr<Output> m_out;
    std::unique_ptr<Output> m_err;
    std::size_t m_lineStart = 0;
};

} // namespace morvex::testing
