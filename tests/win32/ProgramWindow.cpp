#include "ProgramWindow.h"

#include "WaitUntil.h"
#include "common/windows/WideText.h"

namespace morvex::testing {
namespace {

constexpr int kMessageBoxTextId = 0xFFFF;

std::string WindowText(HWND window) {
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied =
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return WideToUtf8(text);
}

struct Search {
    DWORD processId;
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<Search*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != search.processId) {
        return TRUE;
    }
    std::wstring title(256, L'\0');
    title.resize(static_cast<std::size_t>(
        GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
    if (title != search.title) {
        return TRUE;
    }
    search.found = window;
    return FALSE;
}

} // namespace

HWND ProgramWindow::Control(int id) const {
    return GetDlgItem(m_window, id);
}

std::string ProgramWindow::Text() const {
    return WindowText(m_window);
}

std::string ProgramWindow::Text(int id) const {
    return WindowText(Control(id));
}

void ProgramWindow::SetText(int id, std::string_view text) const {
    const std::wstring wide = Utf8ToWide(text);
    SendMessageW(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void ProgramWindow::Click(int id) const {
    PostMessageW(Control(id), BM_CLICK, 0, 0);
}

bool ProgramWindow::Enabled(int id) const {
    return IsWindowEnabled(Control(id)) != FALSE;
}

bool ProgramWindow::Visible() const {
    return IsWindowVisible(m_window) != FALSE;
}

bool ProgramWindow::Minimized() const {
    return IsIconic(m_window) != FALSE;
}

int ProgramWindow::FocusedControl() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(m_window, nullptr), &info) ||
        info.hwndFocus == nullptr || GetParent(info.hwndFocus) != m_window) {
        return 0;
    }
    return GetDlgCtrlID(info.hwndFocus);
}

void ProgramWindow::Focus(int id) const {
    PostMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)), TRUE);
    WaitUntil([&] { return FocusedControl() == id; });
}

void ProgramWindow::Key(WORD virtualKey) const {
    // To the control that has the focus, where the dialog's message loop looks for its keys.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(m_window, nullptr), &info);
    HWND target = info.hwndFocus != nullptr ? info.hwndFocus : m_window;
    const UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, virtualKey, 1 | (static_cast<LPARAM>(scanCode) << 16));
    PostMessageW(target, WM_KEYUP, virtualKey,
                 1 | (static_cast<LPARAM>(scanCode) << 16) | (LPARAM{3} << 30));
}

void ProgramWindow::Command(int id) const {
    PostMessageW(m_window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void ProgramWindow::SysCommand(unsigned command) const {
    PostMessageW(m_window, WM_SYSCOMMAND, command, 0);
}

void ProgramWindow::Close() const {
    PostMessageW(m_window, WM_CLOSE, 0, 0);
}

void ProgramWindow::TimerTick(int id) const {
    PostMessageW(m_window, WM_TIMER, static_cast<WPARAM>(id), 0);
}

void ProgramWindow::PowerEvent(WPARAM event) const {
    PostMessageW(m_window, WM_POWERBROADCAST, event, 0);
}

RECT ProgramWindow::Rect() const {
    RECT rect{};
    GetWindowRect(m_window, &rect);
    return rect;
}

ProgramWindow FindProgramWindow(DWORD processId, std::string_view title) {
    Search search{processId, Utf8ToWide(title)};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return ProgramWindow(search.found);
}

std::string MessageBoxText(const ProgramWindow& box) {
    return box.Text(kMessageBoxTextId);
}

} // namespace morvex::testing
