#pragma once

#include <string>

namespace morvex {

// What the Start and Stop steps need of the main window.
class StartStopView {
public:
    virtual ~StartStopView() = default;

    // Copies the token and host name fields into the window's own values and returns them.
    virtual void ReadFields(std::string& token, std::string& hostname) = 0;
    // A warning box with OK, captioned with the application name; returns when it is closed.
    virtual void ShowMessage(const std::string& text) = 0;
    // Running: Start disabled and Stop enabled; idle: the reverse.
    virtual void ShowRunning(bool running) = 0;
};

// The settings writes of the Start steps.
class StartSettings {
public:
    virtual ~StartSettings() = default;

    virtual void StoreToken(const std::string& token) = 0;
    virtual void StoreHostname(const std::string& hostname) = 0;
};

} // namespace morvex
