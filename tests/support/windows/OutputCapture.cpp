#include "OutputCapture.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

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

// A new file under the temporary folder, open for reading and writing in binary mode (so that
// what is written lands byte for byte), deleted when it is closed.
int OpenScratchFile() {
    std::array<char, MAX_PATH + 1> folder{};
    std::array<char, MAX_PATH + 1> name{};
    if (GetTempPathA(static_cast<DWORD>(folder.size()), folder.data()) == 0 ||
        GetTempFileNameA(folder.data(), "mvx", 0, name.data()) == 0) {
        return -1;
    }
    return _open(name.data(), _O_RDWR | _O_BINARY | _O_TEMPORARY);
}

} // namespace

OutputCapture::OutputCapture(int fd) : m_fd(fd) {
    FlushStreams();
    m_captureFd = OpenScratchFile();
    if (m_captureFd < 0) {
        throw std::runtime_error("cannot create a file to capture output in");
    }
    m_savedFd = _dup(m_fd);
    _dup2(m_captureFd, m_fd);
}

OutputCapture::~OutputCapture() {
    Finish();
}

std::string OutputCapture::Finish() {
    if (m_savedFd < 0) {
        return {};
    }
    FlushStreams();
    _dup2(m_savedFd, m_fd);
    _close(m_savedFd);
    m_savedFd = -1;

    std::string captured;
    std::array<char, 4096> buffer{};
    _lseek(m_captureFd, 0, SEEK_SET);
    for (int n; (n = _read(m_captureFd, buffer.data(), buffer.size())) > 0;) {
        captured.append(buffer.data(), static_cast<std::size_t>(n));
    }
    _close(m_captureFd);
    m_captureFd = -1;
    return captured;
}

} // namespace morvex::testing
