#pragma once

#include "common/Utf16ToUtf8.h"
#include "window/WindowSurface.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace morvex::testing {

// UTF-16 as UTF-8, for reading a recorded text.
inline std::string Utf8(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

// Stands in for a toolkit under MainWindow: each thing the window asks of it becomes one line of
// a record, in order ("field 1001 t0ken", "enable 1002 off", "hide", ...). Fields keep what was
// set or typed, the focus is where it was put, and whether a notification area exists is the
// test's to say.
class RecordingSurface final : public WindowSurface {
public:
    const std::vector<std::string>& Events() const { return m_events; }
    // The record so far, which then starts afresh.
    std::vector<std::string> Take() { return std::exchange(m_events, {}); }
    // What the user typed.
    void Type(int control, const std::string& text) { m_fields[control] = text; }

    bool m_hasNotificationArea = true;
    bool m_webPageOpens = true;

    std::string FieldText(int control) const override {
        const auto field = m_fields.find(control);
        return field == m_fields.end() ? std::string() : field->second;
    }
    void SetFieldText(int control, std::string_view text) override {
        m_fields[control] = std::string(text);
        Record("field " + std::to_string(control) + " " + std::string(text));
    }
    void SetControlText(int control, std::string_view text) override {
        Record("text " + std::to_string(control) + " " + std::string(text));
    }
    void SetControlMarkup(int control, const DisplayText& markup) override {
        const auto* narrow = std::get_if<std::string>(&markup);
        Record("markup " + std::to_string(control) + " " +
               (narrow != nullptr ? *narrow : Utf8(std::get<std::u16string>(markup))));
    }
    void EnableControl(int control, bool enabled) override {
        Record("enable " + std::to_string(control) + (enabled ? " on" : " off"));
    }
    bool ControlHasFocus(int control) const override { return m_focus == control; }
    void FocusControl(int control) override {
        m_focus = control;
        Record("focus " + std::to_string(control));
    }
    void SetButtonImage(int control) override { Record("image " + std::to_string(control)); }
    void ShowWarning(std::string_view caption, std::string_view text) override {
        Record("warning " + std::string(caption) + ": " + std::string(text));
    }
    void WarningBeep() override { Record("beep"); }
    void ShowAboutBox() override { Record("about"); }
    bool OpenWebPage(std::string_view address) override {
        Record("open " + std::string(address));
        return m_webPageOpens;
    }
    bool CreateTrayIcon(std::string_view tooltip) override {
        Record("tray icon " + std::string(tooltip));
        return m_hasNotificationArea;
    }
    void ShowBalloon(std::string_view text, std::string_view title) override {
        Record("balloon " + std::string(title) + ": " + std::string(text));
    }
    void ShowNotification(std::string_view text, std::string_view title) override {
        Record("notification " + std::string(title) + ": " + std::string(text));
    }
    void RemoveTrayIcon() override { Record("tray icon removed"); }
    bool HasNotificationArea() const override { return m_hasNotificationArea; }
    void HideWindow() override { Record("hide"); }
    void RestoreWindow() override { Record("restore"); }
    void MinimizeWindow() override { Record("minimise"); }
    void EndWindow(WindowEnd end) override {
        Record(end == WindowEnd::kOk ? "end as OK" : "end as Cancel");
    }
    void StartTimer(int timerId, std::chrono::milliseconds interval) override {
        Record("timer " + std::to_string(timerId) + " every " + std::to_string(interval.count()) +
               " ms");
    }
    // Nothing here makes the settings store wait, so the command gate never holds a command back:
    // one posted would show in the record, and never run.
    void PostToNextTurn(std::function<void()> /*call*/) override {
        Record("posted to the next turn");
    }
    void EndProcess(int exitCode) override { Record("end process " + std::to_string(exitCode)); }

private:
    void Record(std::string event) { m_events.push_back(std::move(event)); }

    std::vector<std::string> m_events;
    std::map<int, std::string> m_fields;
    int m_focus = 0;
};

} // namespace morvex::testing
