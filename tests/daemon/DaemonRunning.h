/*
 * Starts daemons that report to a notification socket in the test's folder, and waits for exact
 * messages or status texts there.
 */
#pragma once

#include "DaemonFixture.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvex::testing {

// The two spaces mark where the text begins, so whatever precedes it in the status is ignored but
// the text must be complete.
inline bool IsStatus(const std::string& message, const std::string& text) {
    return message.starts_with("STATUS=") && message.ends_with("  " + text);
}

// A daemon running with a notification socket of the test's.
class DaemonRunning : public DaemonFixture {
protected:
    void SetUp() override {
        DaemonFixture::SetUp();
        // A skip in the base SetUp returns only from that function, and Folder() has no folder to
        // name then.
        if (!IsSkipped()) {
            m_notify = std::make_unique<DatagramListener>(Folder() + "/notify");
        }
    }

    std::unique_ptr<DaemonProcess> Start(const std::string& configuration,
                                         std::map<std::string, std::string> environment = {},
                                         std::vector<std::string> more = {}) {
        // Replaces any NOTIFY_SOCKET the caller passed, so Notified and NotifiedStatus hear this
        // daemon.
        environment["NOTIFY_SOCKET"] = m_notify->Path();
        std::vector<std::string> arguments{"--config", configuration};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return std::make_unique<DaemonProcess>(Folder(), arguments, environment);
    }

    std::optional<std::string> Notified(const std::string& message) {
        return m_notify->WaitFor([&](const std::string& m) { return m == message; });
    }
    std::optional<std::string> NotifiedStatus(const std::string& text) {
        return m_notify->WaitFor([&](const std::string& m) { return IsStatus(m, text); });
    }

    std::unique_ptr<DatagramListener> m_notify;
};

} // namespace morvex::testing
