/*
 * Points a file descriptor at a scratch file from construction until Finish or destruction, then
 * restores it and returns what was written.
 */
#include "OutputCapture.h"

#include "ScratchFile.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace morvex::testing {
namespace {

void FlushStreams() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
}

} // namespace

OutputCapture::OutputCapture(int fd) : m_fd(fd) {
    // Text buffered earlier must still reach the original target.
    FlushStreams();
    m_captureFd = OpenScratchFile();
    if (m_captureFd < 0) {
        throw std::runtime_error("cannot create a file to capture output in");
    }
    m_savedFd = dup(m_fd);
    dup2(m_captureFd, m_fd);
}

OutputCapture::~OutputCapture() {
    Finish();
}

std::string OutputCapture::Finish() {
    if (m_savedFd < 0) {
        return {};
    }
    FlushStreams();
    dup2(m_savedFd, m_fd);
    close(m_savedFd);
    // Makes a later call, including the destructor's, return early.
    m_savedFd = -1;

    std::string captured;
    std::array<char, 4096> buffer{};
    // Duplicated descriptors share one offset, which the captured writes left past their data.
    lseek(m_captureFd, 0, SEEK_SET);
    for (int n; (n = static_cast<int>(read(m_captureFd, buffer.data(), buffer.size()))) > 0;) {
        captured.append(buffer.data(), static_cast<std::size_t>(n));
    }
    close(m_captureFd);
    m_captureFd = -1;
    return captured;
}

} // namespace morvex::testing
