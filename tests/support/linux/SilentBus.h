#pragma once

#include "common/UniqueFd.h"

#include <string>

namespace morvex::testing {

// A system bus that hangs: a Unix socket in `folder` that takes every connection and never says a
// word. Point a program at it with DBUS_SYSTEM_BUS_ADDRESS=Address().
class SilentBus {
public:
    explicit SilentBus(const std::string& folder);

    const std::string& Address() const { return m_address; }

private:
    UniqueFd m_socket;
    std::string m_address;
};

} // namespace morvex::testing
