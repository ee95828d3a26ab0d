#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace morvex::testing {

// A window of another process (the program's main window, its About box, a message box), driven
// as a test drives Windows programs: by the messages a user's clicks and keys become, and read
// back with WM_GETTEXT and the window's state. Texts are UTF-8.
class ProgramWindow {
public:
    explicit ProgramWindow(HWND window = nullptr) : m_window(window) {}

    HWND Handle() const { return m_window; }
    explicit operator bool() const { return IsWindow(m_window) != FALSE; }

    HWND Control(int id) const;
    // The window's own text (its caption), or a control's.
    std::string Text() const;
    std::string Text(int id) const;
    // Types `text` into an edit field: the field's text becomes `text`.
    void SetText(int id, std::string_view text) const;
    // A click on a button (BM_CLICK), posted: the call returns at once, also when the click opens
    // a modal box.
    void Click(int id) const;
    bool Enabled(int id) const;
    bool Visible() const;
    bool Minimized() const;
    // The control that has the keyboard focus (its id), or 0.
    int FocusedControl() const;
    // Gives control `id` the keyboard focus, as the Tab key would (WM_NEXTDLGCTL), and waits until
    // it has it.
    void Focus(int id) const;

    // A key pressed and released, as the window's thread would receive it from the keyboard.
    void Key(WORD virtualKey) const;
    // A menu command (WM_COMMAND), posted.
    void Command(int id) const;
    // A window-menu command (WM_SYSCOMMAND), posted.
    void SysCommand(unsigned command) const;
    // The close box, Alt+F4 (WM_CLOSE), posted.
    void Close() const;
    // A tick of the window's timer `id` (WM_TIMER), posted.
    void TimerTick(int id) const;
    // A power-management event (WM_POWERBROADCAST, PBT_...), posted, as the system tells every
    // top-level window of one.
    void PowerEvent(WPARAM event) const;

    // The window's place on the screen.
    RECT Rect() const;

private:
    HWND m_window;
};

// The top-level window of process `processId` with the caption `title`; an empty window when
// there is none.
ProgramWindow FindProgramWindow(DWORD processId, std::string_view title);

// What a message box says (Wine's and Windows' boxes show it in the static 0xFFFF).
std::string MessageBoxText(const ProgramWindow& box);

} // namespace morvex::testing
