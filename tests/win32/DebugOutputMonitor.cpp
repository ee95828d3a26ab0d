#include "DebugOutputMonitor.h"

#include <cstring>
#include <stdexcept>

namespace morvex::testing {
namespace {

constexpr DWORD kPageSize = 4096;

} // namespace

DebugOutputMonitor& DebugOutputMonitor::Instance() {
    static DebugOutputMonitor monitor;
    return monitor;
}

DebugOutputMonitor::DebugOutputMonitor()
    : m_bufferReady(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY")),
      m_dataReady(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY")),
      m_buffer(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kPageSize,
                                  L"DBWIN_BUFFER")) {
    if (!m_bufferReady || !m_dataReady || !m_buffer) {
        throw std::runtime_error("cannot make the debug output's page and events");
    }
    m_page = static_cast<const char*>(MapViewOfFile(m_buffer.get(), FILE_MAP_READ, 0, 0, 0));
    if (m_page == nullptr) {
        throw std::runtime_error("cannot map the debug output's page");
    }
    m_reader = std::thread([this] { Read(); });
}

DebugOutputMonitor::~DebugOutputMonitor() {
    m_stop = true;
    m_reader.join();
    UnmapViewOfFile(m_page);
}

void DebugOutputMonitor::Read() {
    while (!m_stop) {
        SetEvent(m_bufferReady.get());
        // A short wait, so that the end of the test program is seen soon.
        if (WaitForSingleObject(m_dataReady.get(), 100) != WAIT_OBJECT_0) {
            continue;
        }
        DWORD processId = 0;
        std::memcpy(&processId, m_page, sizeof processId);
        const char* text = m_page + sizeof processId;
        const std::size_t length = strnlen(text, kPageSize - sizeof processId);
        const std::lock_guard guard(m_mutex);
        m_lines[processId].emplace_back(text, length);
    }
}

std::vector<std::string> DebugOutputMonitor::Lines(DWORD processId) const {
    const std::lock_guard guard(m_mutex);
    const auto found = m_lines.find(processId);
    return found == m_lines.end() ? std::vector<std::string>() : found->second;
}

} // namespace morvex::testing
