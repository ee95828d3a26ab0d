#include "win32/CselvarinDlg.h"

#include "app/ProcessEnd.h"
#include "common/windows/WideText.h"
#include "win32/CAboutDlg.h"
#include "win32/ImagePixels.h"
#include "win32/ProgramResources.h"
#include "window/ControlIds.h"

#include <commctrl.h>
#include <shellapi.h>

namespace morvex {
namespace {

// The resource script's numbers for the window's template and the one control only the window
// itself addresses. The Qt program's ui/ResourceIds.h has them too, but it cannot stand beside
// <windows.h>, whose IDOK macro it names.
constexpr int IDD_MAIN = 102;
constexpr int IDC_LOGO = 1010;

std::wstring LoadText(int id) {
    const wchar_t* text = nullptr;
    // With no buffer, LoadString gives the length and a pointer into the resources.
    const int length = LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(id),
                                   reinterpret_cast<wchar_t*>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

UniqueIcon LoadProgramIcon(int metric, UINT dpi) {
    const int side = GetSystemMetricsForDpi(metric, dpi);
    return UniqueIcon(
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                      IMAGE_ICON, side, side, LR_DEFAULTCOLOR)));
}

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace

CselvarinDlg::CselvarinDlg(SettingsStore& settings)
    : m_startImage(PngResource(IDB_START), PngResource(IDB_START_2X)),
      m_stopImage(PngResource(IDB_STOP), PngResource(IDB_STOP_2X)),
      m_logo(PngResource(IDB_LOGO), PngResource(IDB_LOGO_2X)),
      m_display(m_calls, GetCurrentThreadId(),
                [this](const DisplayChange& change) { m_window.ApplyChange(change); }),
      m_window(*this, settings, m_display) {}

CselvarinDlg::~CselvarinDlg() {
    if (m_hWnd != nullptr) {
        DestroyWindow(m_hWnd);
    }
}

void CselvarinDlg::DoModal() {
    CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAIN), nullptr, DialogProc,
                       reinterpret_cast<LPARAM>(this));
    if (m_hWnd != nullptr) {
        ShowWindow(m_hWnd, SW_SHOW);
        MSG message{};
        while (!m_ended && GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Tab, Enter, Esc and the arrow keys as in every dialog: Enter in a field is IDOK,
            // Enter on a button clicks that button, Esc is IDCANCEL.
            if (!IsDialogMessageW(m_hWnd, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }
    // The Stop steps switch the buttons: the window, hidden, still has them.
    m_window.OnWindowEnded();
    if (m_hWnd != nullptr) {
        DestroyWindow(m_hWnd);
    }
}

INT_PTR CALLBACK CselvarinDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CselvarinDlg*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->m_hWnd = window;
        dialog->OnInitDialog();
        // The focus is placed by OnInitDialog.
        return FALSE;
    }
    auto* dialog = reinterpret_cast<CselvarinDlg*>(GetWindowLongPtrW(window, DWLP_USER));
    return dialog != nullptr ? dialog->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR CselvarinDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_trayIcon && m_trayIcon->OnMessage(message, wParam, lParam)) {
        return TRUE;
    }
    if (m_endRequest.Matches(message, wParam)) {
        m_window.OnTrayExit();
        return TRUE;
    }
    switch (message) {
    case WindowCallQueue::kMessage:
        m_calls.RunPosted();
        return TRUE;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_SYSCOMMAND:
        // What the window does not do itself (moving, sizing, restoring) goes to the system.
        return m_window.OnSysCommand(static_cast<unsigned>(wParam)) ? TRUE : FALSE;
    case WM_CLOSE:
        m_window.OnClose();
        return TRUE;
    case WM_TIMER:
        m_window.OnTimer(static_cast<int>(wParam));
        return TRUE;
    case WM_POWERBROADCAST:
        // Sent at every wake-up, whether or not someone is at the machine.
        if (wParam == PBT_APMRESUMEAUTOMATIC) {
            m_window.OnResume();
            return TRUE;
        }
        return FALSE;
    case WM_SETCURSOR:
        // The logo is a link: the hand shows over it.
        if (reinterpret_cast<HWND>(wParam) == Item(IDC_LOGO)) {
            SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
            SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    case WM_DRAWITEM:
        return OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    case WM_DPICHANGED:
        OnDpiChanged();
        // The dialog manager moves the window and scales its font and controls.
        return FALSE;
    case WM_DESTROY:
        OnDestroy();
        return TRUE;
    case WM_NCDESTROY:
        SetWindowLongPtrW(m_hWnd, DWLP_USER, 0);
        m_hWnd = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

void CselvarinDlg::OnInitDialog() {
    m_calls.Attach(m_hWnd);
    AppendAboutItem();
    SetWindowIcons();
    m_trayIcon.emplace(m_hWnd);
    // The system tells on a thread of its own; the window hears of it on its thread.
    m_networkChanges.emplace([this] { m_calls.Post([this] { m_window.OnNetworkChange(); }); });
    m_window.OnInitDialog();
    // The first enabled control in tab order takes the focus: Start, or Stop once the stored
    // settings have started the updates.
    if (HWND first = GetNextDlgTabItem(m_hWnd, nullptr, FALSE); first != nullptr) {
        SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
    }
}

void CselvarinDlg::AppendAboutItem() {
    HMENU menu = GetSystemMenu(m_hWnd, FALSE);
    const std::wstring text = LoadText(IDS_ABOUTBOX);
    if (menu == nullptr || text.empty()) {
        return;
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, MainWindow::kAboutCommand, text.c_str());
}

void CselvarinDlg::SetWindowIcons() {
    m_hIcon = LoadProgramIcon(SM_CXICON, Dpi());
    m_hSmallIcon = LoadProgramIcon(SM_CXSMICON, Dpi());
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon.get()));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon.get()));
}

void CselvarinDlg::OnCommand(int id, int notification) {
    switch (id) {
    case IDOK:
        m_window.OnOK();
        break;
    case IDCANCEL:
        m_window.OnCancel();
        break;
    case ID_TRAY_SHOW:
        m_window.OnTrayShow();
        break;
    case ID_TRAY_UPDATE_NOW:
        m_window.OnTrayUpdateNow();
        break;
    case ID_TRAY_EXIT:
        m_window.OnTrayExit();
        break;
    case IDC_LOGO:
        if (notification == STN_CLICKED) {
            m_window.OnLogoClicked();
        }
        break;
    default:
        if (notification == BN_CLICKED) {
            m_window.OnCommand(id);
        }
        break;
    }
}

MarkupStatic* CselvarinDlg::Markup(int control) {
    switch (control) {
    case IDC_PUBLIC_IP:
        return &m_stcPublicIp;
    case IDC_LEVEL:
        return &m_stcLevel;
    case IDC_EXPIRY:
        return &m_stcExpiry;
    default:
        return nullptr;
    }
}

bool CselvarinDlg::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.CtlID == IDC_LOGO) {
        m_logo.DrawItem(item);
        return true;
    }
    if (const MarkupStatic* markup = Markup(static_cast<int>(item.CtlID)); markup != nullptr) {
        markup->DrawItem(item, Dpi());
        return true;
    }
    return false;
}

void CselvarinDlg::OnDpiChanged() {
    SetWindowIcons();
    m_startImage.Apply(Item(IDC_START), Dpi());
    m_stopImage.Apply(Item(IDC_STOP), Dpi());
    if (m_trayIcon) {
        m_trayIcon->OnDpiChanged();
    }
}

void CselvarinDlg::OnDestroy() {
    for (const UINT_PTR timer : m_timers) {
        KillTimer(m_hWnd, timer);
    }
    // No notice may be on its way to the queue once it lets go of the window.
    m_networkChanges.reset();
    m_calls.Close();
    m_trayIcon.reset();
}

UINT CselvarinDlg::Dpi() const {
    return GetDpiForWindow(m_hWnd);
}

std::string CselvarinDlg::FieldText(int control) const {
    return WideToUtf8(WindowText(Item(control)));
}

void CselvarinDlg::SetFieldText(int control, std::string_view text) {
    SetWindowTextW(Item(control), Utf8ToWide(text).c_str());
}

void CselvarinDlg::SetControlText(int control, std::string_view text) {
    SetWindowTextW(Item(control), Utf8ToWide(text).c_str());
}

void CselvarinDlg::SetControlMarkup(int control, const DisplayText& markup) {
    if (MarkupStatic* box = Markup(control); box != nullptr) {
        box->SetMarkup(Item(control), markup);
    }
}

void CselvarinDlg::EnableControl(int control, bool enabled) {
    EnableWindow(Item(control), enabled ? TRUE : FALSE);
}

bool CselvarinDlg::ControlHasFocus(int control) const {
    return GetFocus() == Item(control);
}

void CselvarinDlg::FocusControl(int control) {
    // As the dialog manager moves the focus, so that the default button follows it.
    SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(control)), TRUE);
}

void CselvarinDlg::SetButtonImage(int control) {
    if (control == IDC_START) {
        m_startImage.Apply(Item(control), Dpi());
    } else if (control == IDC_STOP) {
        m_stopImage.Apply(Item(control), Dpi());
    }
}

void CselvarinDlg::ShowWarning(std::string_view caption, std::string_view text) {
    MessageBoxW(m_hWnd, Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(),
                MB_OK | MB_ICONWARNING);
}

void CselvarinDlg::WarningBeep() {
    MessageBeep(MB_ICONWARNING);
}

void CselvarinDlg::ShowAboutBox() {
    CAboutDlg about;
    about.DoModal(m_hWnd);
}

bool CselvarinDlg::OpenWebPage(std::string_view address) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", Utf8ToWide(address).c_str(), nullptr, nullptr, SW_SHOW));
    // Above 32: the shell found a program for the address and started it.
    return result > 32;
}

bool CselvarinDlg::CreateTrayIcon(std::string_view tooltip) {
    return m_trayIcon && m_trayIcon->Create(Utf8ToWide(tooltip));
}

void CselvarinDlg::ShowBalloon(std::string_view text, std::string_view title) {
    if (m_trayIcon) {
        m_trayIcon->ShowBalloon(Utf8ToWide(text), Utf8ToWide(title));
    }
}

void CselvarinDlg::ShowNotification(std::string_view text, std::string_view title) {
    // The notification area shows its balloons itself, wherever the taskbar is.
    ShowBalloon(text, title);
}

void CselvarinDlg::RemoveTrayIcon() {
    if (m_trayIcon) {
        m_trayIcon->Remove();
    }
}

bool CselvarinDlg::HasNotificationArea() const {
    // The taskbar's window: at sign-in, before Explorer has made it, there is none.
    return FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

void CselvarinDlg::HideWindow() {
    // A hidden window has no taskbar button; its place, size and minimised state are kept.
    ShowWindow(m_hWnd, SW_HIDE);
}

void CselvarinDlg::RestoreWindow() {
    if (IsIconic(m_hWnd)) {
        ShowWindow(m_hWnd, SW_SHOWMINNOACTIVE);
        return;
    }
    ShowWindow(m_hWnd, SW_SHOW);
    SetForegroundWindow(m_hWnd);
}

void CselvarinDlg::MinimizeWindow() {
    ShowWindow(m_hWnd, SW_MINIMIZE);
}

void CselvarinDlg::EndWindow(WindowEnd /*end*/) {
    // Out of sight at once, the tray icon with it, as the Stop steps may wait for the worker;
    // destroyed once the window's end has run (DoModal).
    m_ended = true;
    ShowWindow(m_hWnd, SW_HIDE);
    m_trayIcon.reset();
}

void CselvarinDlg::StartTimer(int timerId, std::chrono::milliseconds interval) {
    const auto id = static_cast<UINT_PTR>(timerId);
    if (SetTimer(m_hWnd, id, static_cast<UINT>(interval.count()), nullptr) != 0) {
        m_timers.push_back(id);
    }
}

void CselvarinDlg::PostToNextTurn(std::function<void()> call) {
    m_calls.Post(std::move(call));
}

void CselvarinDlg::EndProcess(int exitCode) {
    EndProcessNow(exitCode);
}

} // namespace morvex
