#include "win32/CselvarinDlg.h"

#include "common/windows/WideText.h"
#include "win32/CAboutDlg.h"
#include "win32/ImagePixels.h"
#include "win32/ProgramResources.h"

#include <commctrl.h>

namespace morvex {
namespace {

// The window's controls, as win32/morvex.rc numbers them.
constexpr int kStart = 1003;
constexpr int kStop = 1002;
constexpr int kLogo = 1010;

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

} // namespace

CselvarinDlg::CselvarinDlg()
    : m_startImage(PngResource(IDB_START), PngResource(IDB_START_2X)),
      m_stopImage(PngResource(IDB_STOP), PngResource(IDB_STOP_2X)),
      m_logo(PngResource(IDB_LOGO), PngResource(IDB_LOGO_2X)),
      m_display(m_calls, GetCurrentThreadId(), [](const DisplayChange&) {}) {}

CselvarinDlg::~CselvarinDlg() {
    if (m_hWnd != nullptr) {
        DestroyWindow(m_hWnd);
    }
}

void CselvarinDlg::DoModal() {
    m_hWnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(102), nullptr,
                                DialogProc, reinterpret_cast<LPARAM>(this));
    if (m_hWnd == nullptr) {
        return;
    }
    ShowWindow(m_hWnd, SW_SHOW);
    MSG message{};
    while (!m_ended && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, Enter, Esc and the arrow keys as in every dialog.
        if (!IsDialogMessageW(m_hWnd, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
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
    switch (message) {
    case WindowCallQueue::kMessage:
        m_calls.RunPosted();
        return TRUE;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DRAWITEM:
        return OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    case WM_DPICHANGED:
        OnDpiChanged();
        // The dialog manager moves the window and scales its font and controls.
        return FALSE;
    case WM_DESTROY:
        OnDestroy();
        return TRUE;
    default:
        return FALSE;
    }
}

void CselvarinDlg::OnInitDialog() {
    m_calls.Attach(m_hWnd);
    AppendAboutItem();
    SetWindowIcons();
    m_trayIcon.emplace(m_hWnd);
    m_startImage.Apply(Item(kStart), Dpi());
    m_stopImage.Apply(Item(kStop), Dpi());
    // The first enabled control in tab order takes the focus.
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
    AppendMenuW(menu, MF_STRING, 0x0010, text.c_str());
}

void CselvarinDlg::SetWindowIcons() {
    m_hIcon = LoadProgramIcon(SM_CXICON, Dpi());
    m_hSmallIcon = LoadProgramIcon(SM_CXSMICON, Dpi());
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon.get()));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon.get()));
}

void CselvarinDlg::OnCommand(int id, int /*notification*/) {
    if (id == IDCANCEL || id == IDOK) {
        m_ended = true;
        DestroyWindow(m_hWnd);
    }
}

bool CselvarinDlg::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.CtlID == kLogo) {
        m_logo.DrawItem(item);
        return true;
    }
    return false;
}

void CselvarinDlg::OnDpiChanged() {
    SetWindowIcons();
    m_startImage.Apply(Item(kStart), Dpi());
    m_stopImage.Apply(Item(kStop), Dpi());
    if (m_trayIcon) {
        m_trayIcon->OnDpiChanged();
    }
}

void CselvarinDlg::OnDestroy() {
    for (const UINT_PTR timer : m_timers) {
        KillTimer(m_hWnd, timer);
    }
    m_calls.Attach(nullptr);
    m_trayIcon.reset();
}

UINT CselvarinDlg::Dpi() const {
    return GetDpiForWindow(m_hWnd);
}

} // namespace morvex
