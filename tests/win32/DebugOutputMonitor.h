#pragma once

#include "common/windows/UniqueHandle.h"

#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morvex::testing {

// The debugger's output (OutputDebugStringA) of every process of the desktop, read as a
// debug-output viewer reads it on Windows: OutputDebugStringA hands each line to the one viewer
// through the shared page DBWIN_BUFFER (the process id, then the text) and the events
// DBWIN_DATA_READY and DBWIN_BUFFER_READY. Wine does the same. One for the test program, from its
// first use to its end.
class DebugOutputMonitor {
public:
    static DebugOutputMonitor& Instance();

    // The lines process `processId` wrote so far, in order.
    std::vector<std::string> Lines(DWORD processId) const;

    DebugOutputMonitor(const DebugOutputMonitor&) = delete;
    DebugOutputMonitor& operator=(const DebugOutputMonitor&) = delete;

private:
    DebugOutputMonitor();
    ~DebugOutputMonitor();
    void Read();

    UniqueHandle m_bufferReady;
    UniqueHandle m_dataReady;
    UniqueHandle m_buffer;
    const char* m_page = nullptr;
    mutable std::mutex m_mutex;
    std::map<DWORD, std::vector<std::string>> m_lines;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

} // namespace morvex::testing
