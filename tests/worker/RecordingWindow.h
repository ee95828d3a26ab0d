#pragma once

#include "worker/StartStopView.h"

#include <string>
#include <vector>

namespace morvex::testing {

// Stands in for the main window's side of Start and Stop: fields the test fills in, and a record
// of the boxes, settings writes and button states asked for.
class RecordingWindow final : public StartStopView, public StartSettings {
public:
    void ReadFields(std::string& token, std::string& hostname) override {
        token = m_tokenField;
        hostname = m_hostnameField;
    }
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }
    void ShowRunning(bool running) override { m_running.push_back(running); }
    void StoreToken(const std::string& token) override { m_stored.push_back("token=" + token); }
    void StoreHostname(const std::string& hostname) override {
        m_stored.push_back("hostname=" + hostname);
    }

    std::string m_tokenField;
    std::string m_hostnameField;
    std::vector<std::string> m_messages;
    std::vector<bool> m_running;
    std::vector<std::string> m_stored;
};

} // namespace morvex::testing
