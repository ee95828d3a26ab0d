#pragma once

#include <string>

namespace morvex::testing {

// Sends what the process writes to a file descriptor (1 standard output, 2 standard error) to a
// temporary file until Finish().
class OutputCapture {
public:
    explicit OutputCapture(int fd);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    // Puts the descriptor back and returns what was written meanwhile.
    std::string Finish();

private:
    int m_fd;
    int m_savedFd = -1;
    int m_captureFd = -1;
};

} // namespace morvex::testing
