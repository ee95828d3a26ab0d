/*
 * Redirects a descriptor with dup2 and reads the capture file back at the end. The constructor
 * keeps a duplicate of the original descriptor, which Finish() puts back.
 */
#include "OutputCapture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
    // Text buffered earlier must reach the old target, not the capture.
    FlushStreams();
    char name[] = "/tmp/morvex-output-XXXXXX";
    m_captureFd = mkstemp(name);
    if (m_captureFd < 0) {
        throw std::runtime_error("cannot create a file to capture output in");
    }
    // The open descriptor keeps the unlinked file alive.
    unlink(name);
    m_savedFd = dup(m_fd);
    dup2(m_captureFd, m_fd);
}

OutputCapture::~OutputCapture() {
    Finish();
}

std::string OutputCapture::Finish() {
    // A second call, such as the destructor's after Finish(), returns an empty string.
    if (m_savedFd < 0) {
        return {};
    }
    FlushStreams();
    dup2(m_savedFd, m_fd);
    close(m_savedFd);
    m_savedFd = -1;

    std::string captured;
    char buffer[4096];
    // The writes moved the file offset that both descriptors share.
    lseek(m_captureFd, 0, SEEK_SET);
    for (ssize_t n; (n = read(m_captureFd, buffer, sizeof buffer)) > 0;) {
        captured.append(buffer, static_cast<std::size_t>(n));
    }
    close(m_captureFd);
    m_captureFd = -1;
    return captured;
}

} // namespace morvex::testing
