#pragma once

#include <string_view>

namespace morvex {

// Receives the program's diagnostic lines. The program writes them to the system's debug channel
// (syslog on Linux, the debugger's output on Windows); tests install a sink of their own to read
// back exactly what was written.
class DebugSink {
public:
    virtual ~DebugSink() = default;
    virtual void Write(std::string_view line) = 0;
};

// The sink in use; the system's debug channel unless one was installed: syslog (ident "morvex",
// LOG_DEBUG) on Linux, OutputDebugStringA on Windows.
DebugSink& CurrentDebugSink();

// Installs `sink` until the object ends, then puts back the one before it.
class ScopedDebugSink {
public:
    explicit ScopedDebugSink(DebugSink& sink);
    ~ScopedDebugSink();
    ScopedDebugSink(const ScopedDebugSink&) = delete;
    ScopedDebugSink& operator=(const ScopedDebugSink&) = delete;

private:
    DebugSink* m_previous;
};

} // namespace morvex
