/*
 * Shows the main window with Qt and carries traffic both ways between its widgets and MainWindow,
 * which decides what happens. Button clicks, keys, timer ticks, tray commands and wake-up or
 * network events go to m_window; it answers through the WindowSurface overrides, most of which
 * find their widget by control id in Control(). CreateControls has to run before
 * m_window.OnInitDialog, because those overrides use the widget pointers unchecked. EndWindow ends
 * the window through done(), whose finished signal stops the loop in DoModal.
 */
#include "ui/CselvarinDlg.h"

#include "app/ProcessEnd.h"
#include "ui/CAboutDlg.h"
#include "ui/CTransparentStatic.h"
#include "ui/DesktopNotification.h"
#include "ui/DialogControls.h"
#include "ui/DisplayBridge.h"
#include "ui/LogoAccessible.h"
#include "ui/MainDialogTemplate.h"
#include "ui/NetworkChangeListener.h"
#include "ui/NextTurn.h"
#include "ui/ProgramIcon.h"
#include "ui/ResumeWatch.h"
#include "ui/TrayIcon.h"
#include "ui/markup/MarkupStatic.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <utility>

namespace morvex {
namespace {

// The explicit size lets a view without a terminating NUL through. This one is for the local 8-bit
// encoding; tray, notification and web address text is UTF-8 and goes through FromUtf8, so the
// helper must match the caller's bytes.
QString FromNarrow(std::string_view text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToNarrow(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// m_window takes a reference to the bridge, so m_display must stay declared before it. The lambda
// names m_window before that is built, so no change may be handed over during construction.
CselvarinDlg::CselvarinDlg(SettingsStore& settings, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_hIcon(ProgramIcon()),
      m_display(new DisplayBridge(
          this, [this](const DisplayChange& change) { m_window.ApplyChange(change); })),
      m_window(static_cast<WindowSurface&>(*this), settings, *m_display) {}

// Members go before the base class deletes the child objects, so m_window is destroyed while the
// widgets, the tray icon and the bridge still exist.
CselvarinDlg::~CselvarinDlg() = default;

int CselvarinDlg::DoModal() {
    OnInitDialog();
    // Not QDialog::exec(): hiding the window into the tray would end that loop. This one ends
    // only when the window does (OK or Cancel).
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec();
    // The code done() stored: Accepted (1) when the window ended with kOk, otherwise Rejected (0).
    return result();
}

void CselvarinDlg::OnInitDialog() {
    CreateControls();
    AppendAboutItem();
    setWindowIcon(m_hIcon);
    m_logo->LoadImage(QStringLiteral(":/morvex/images/logo.png"));

    // Runs after the controls exist and before the focus is chosen, since the loop below reads the
    // enabled states this leaves behind.
    m_window.OnInitDialog();
    new ResumeWatch(this, [this] { m_window.OnResume(); });
    new NetworkChangeListener(this, [this] { m_window.OnNetworkChange(); });

    // The first enabled control in tab order takes the focus.
    for (QWidget* first : {static_cast<QWidget*>(m_btnStart), static_cast<QWidget*>(m_btnStop)}) {
        // With Start disabled and Stop enabled, Stop gets the focus; with both disabled, none is
        // set here.
        if (first->isEnabled()) {
            first->setFocus();
            break;
        }
    }
}

void CselvarinDlg::CreateControls() {
    // Only the lookup table is local; the widgets belong to the dialog and outlive it. Get()
    // checks the type, so a class that does not match the template's kind for that id gives
    // nullptr.
    const DialogControls controls(*this, kMainDialog);
    m_btnStart = controls.Get<QPushButton>(IDC_START);
    m_btnStop = controls.Get<QPushButton>(IDC_STOP);
    m_editToken = controls.Get<QLineEdit>(IDC_TOKEN);
    m_editHostname = controls.Get<QLineEdit>(IDC_HOSTNAME);
    m_grpConfig = controls.Get<QGroupBox>(IDC_CONFIG_GROUP);
    m_stcPublicIp = controls.Get<MarkupStatic>(IDC_PUBLIC_IP);
    m_stcLevel = controls.Get<MarkupStatic>(IDC_LEVEL);
    m_stcExpiry = controls.Get<MarkupStatic>(IDC_EXPIRY);
    m_stcStatus = controls.Get<QLabel>(IDC_STATUS);
    m_logo = controls.Get<CTransparentStatic>(IDC_LOGO);

    // Enter in a field ends the window as OK does; Qt's dialog leaves it alone when no button is
    // the default one.
    for (QLineEdit* edit : {m_editToken, m_editHostname}) {
        edit->installEventFilter(this);
    }
    connect(m_logo, &CTransparentStatic::clicked, this, [this] { OnLogoClicked(); });
    NameControlsForScreenReaders();

    connect(m_btnStart, &QPushButton::clicked, this, [this] { m_window.OnCommand(IDC_START); });
    connect(m_btnStop, &QPushButton::clicked, this, [this] { m_window.OnCommand(IDC_STOP); });
}

void CselvarinDlg::NameControlsForScreenReaders() {
    // The edits take the words of their labels; the boxes whose text comes from the service get
    // a description that never changes, so a screen reader (and the desktop tests) can tell them
    // apart whatever they show. The logo is a link (LogoAccessible).
    InstallLogoAccessibility();
    m_editToken->setAccessibleName(QStringLiteral("TOKEN"));
    m_editHostname->setAccessibleName(QStringLiteral("域名"));
    m_stcPublicIp->setAccessibleDescription(QStringLiteral("公网IP地址"));
    m_stcLevel->setAccessibleDescription(QStringLiteral("服务级别"));
    m_stcExpiry->setAccessibleDescription(QStringLiteral("到期日期"));
    m_stcStatus->setAccessibleDescription(QStringLiteral("状态"));
}

void CselvarinDlg::AppendAboutItem() {
    m_windowMenu = new QMenu(this);
    connect(m_windowMenu->addAction(QStringLiteral("&Minimize")), &QAction::triggered, this,
            [this] { OnSysCommand(SC_MINIMIZE); });
    // The part after the tab is only shown in the shortcut column; it registers no key.
    connect(m_windowMenu->addAction(QStringLiteral("&Close\tAlt+F4")), &QAction::triggered, this,
            [this] { OnSysCommand(SC_CLOSE); });
    m_windowMenu->addSeparator();
    connect(m_windowMenu->addAction(QStringLiteral("&About selvarin...")), &QAction::triggered,
            this, [this] { OnSysCommand(IDM_ABOUTBOX); });
}

// Knows the eight controls MainWindow addresses; the logo and the group box are not among them.
// Callers use the result unchecked and cast it statically, so an id must be listed here and be of
// the kind the caller expects.
QWidget* CselvarinDlg::Control(int control) const {
    switch (control) {
    case IDC_TOKEN:
        return m_editToken;
    case IDC_HOSTNAME:
        return m_editHostname;
    case IDC_START:
        return m_btnStart;
    case IDC_STOP:
        return m_btnStop;
    case IDC_STATUS:
        return m_stcStatus;
    case IDC_PUBLIC_IP:
        return m_stcPublicIp;
    case IDC_LEVEL:
        return m_stcLevel;
    case IDC_EXPIRY:
        return m_stcExpiry;
    default:
        return nullptr;
    }
}

bool CselvarinDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == m_editToken || watched == m_editHostname)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_window.OnOK();
            // The key is used up here, so neither the field nor the dialog handles Enter a second
            // time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The timer is null when the window ends before StartTimer was called. It stops before the base
// class emits finished, so no tick comes after the end.
void CselvarinDlg::done(int result) {
    // The window's end: its timer goes with it, as a window's timers do.
    if (m_hourlyTimer != nullptr) {
        m_hourlyTimer->stop();
    }
    QDialog::done(result);
}

// The base version is left out because it would end the dialog at once. EndWindow calls done() and
// not reject(), so the way back from MainWindow does not loop.
void CselvarinDlg::reject() {
    m_window.OnCancel();
}

// Ignoring the event keeps Qt from hiding the window itself. The base handler is not called, since
// it would go through reject() and turn a close into a cancel.
void CselvarinDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    m_window.OnClose();
}

void CselvarinDlg::contextMenuEvent(QContextMenuEvent* event) {
    m_windowMenu->exec(event->globalPos());
}

// Valid for the token and host name ids only: the cast to QLineEdit is not checked.
std::string CselvarinDlg::FieldText(int control) const {
    return ToNarrow(static_cast<const QLineEdit*>(Control(control))->text());
}

void CselvarinDlg::SetFieldText(int control, std::string_view text) {
    static_cast<QLineEdit*>(Control(control))->setText(FromNarrow(text));
}

void CselvarinDlg::SetControlText(int control, std::string_view text) {
    static_cast<QLabel*>(Control(control))->setText(FromNarrow(text));
}

void CselvarinDlg::SetControlMarkup(int control, const DisplayText& markup) {
    auto* box = static_cast<MarkupStatic*>(Control(control));
    // Narrow text is decoded from the local encoding; the other alternative is UTF-16 already and
    // is taken over unit for unit.
    if (const auto* narrow = std::get_if<std::string>(&markup)) {
        box->setMarkup(FromNarrow(*narrow));
    } else {
        box->setMarkup(QString::fromStdU16String(std::get<std::u16string>(markup)));
    }
}

// Disabling the control that has the focus makes Qt move the focus on, so a caller that needs to
// know must ask ControlHasFocus first.
void CselvarinDlg::EnableControl(int control, bool enabled) {
    Control(control)->setEnabled(enabled);
}

bool CselvarinDlg::ControlHasFocus(int control) const {
    return Control(control)->hasFocus();
}

// The Tab reason makes a line edit select its whole text, so typing replaces it.
void CselvarinDlg::FocusControl(int control) {
    Control(control)->setFocus(Qt::TabFocusReason);
}

void CselvarinDlg::SetButtonImage(int control) {
    auto* button = static_cast<QPushButton*>(Control(control));
    button->setIcon(QIcon(control == IDC_START ? QStringLiteral(":/morvex/images/start.png")
                                               : QStringLiteral(":/morvex/images/stop.png")));
    button->setIconSize(QSize(24, 24));
}

void CselvarinDlg::ShowWarning(std::string_view caption, std::string_view text) {
    // Blocks the caller but runs a nested event loop: timer ticks and queued display changes can
    // still reach m_window before this returns.
    QMessageBox::warning(this, FromNarrow(caption), FromNarrow(text));
}

void CselvarinDlg::WarningBeep() {
    QApplication::beep();
}

void CselvarinDlg::ShowAboutBox() {
    CAboutDlg about(this);
    about.exec();
}

// True means the address was handed to the desktop, not that a page opened.
bool CselvarinDlg::OpenWebPage(std::string_view address) {
    return QDesktopServices::openUrl(QUrl(FromUtf8(address)));
}

// m_trayIcon is set even when this returns false; the icon then waits for a notification area, and
// later calls on it still work.
bool CselvarinDlg::CreateTrayIcon(std::string_view tooltip) {
    m_trayIcon = new TrayIcon(this, {.show = [this] { OnTrayShow(); },
                                     .updateNow = [this] { OnTrayUpdateNow(); },
                                     .exit = [this] { OnTrayExit(); }});
    return m_trayIcon->Create(FromUtf8(tooltip));
}

// Needs an earlier CreateTrayIcon, as RemoveTrayIcon does; ShowNotification also works without
// one.
void CselvarinDlg::ShowBalloon(std::string_view text, std::string_view title) {
    m_trayIcon->ShowBalloon(FromUtf8(text), FromUtf8(title));
}

void CselvarinDlg::ShowNotification(std::string_view text, std::string_view title) {
    // Qt draws a balloon beside an XEmbed icon. A StatusNotifierItem host has no balloons, and a
    // desktop with no notification area no icon: there the desktop's notification daemon tells.
    if (m_trayIcon != nullptr && m_trayIcon->DrawsBalloons()) {
        m_trayIcon->ShowBalloon(FromUtf8(text), FromUtf8(title));
    } else {
        // The title comes first here, while ShowBalloon takes the text first.
        ShowDesktopNotification(*this, FromUtf8(title), FromUtf8(text));
    }
}

void CselvarinDlg::RemoveTrayIcon() {
    m_trayIcon->Remove();
}

bool CselvarinDlg::HasNotificationArea() const {
    return TrayIcon::Available();
}

void CselvarinDlg::HideWindow() {
    // A hidden window has no taskbar button; its place, size and minimised state are kept.
    hide();
}

void CselvarinDlg::RestoreWindow() {
    show();
    // show() leaves a minimised window minimised, so raising and activating are only for one that
    // is really on screen.
    if (!isMinimized()) {
        raise();
        activateWindow();
    }
}

void CselvarinDlg::MinimizeWindow() {
    showMinimized();
}

void CselvarinDlg::EndWindow(WindowEnd end) {
    done(end == WindowEnd::kOk ? QDialog::Accepted : QDialog::Rejected);
}

// The id is captured because OnTimer expects it back. The first tick comes after one full
// interval. One timer per window: done() stops only the one stored last.
void CselvarinDlg::StartTimer(int timerId, std::chrono::milliseconds interval) {
    m_hourlyTimer = new QTimer(this);
    m_hourlyTimer->setInterval(interval);
    connect(m_hourlyTimer, &QTimer::timeout, this, [this, timerId] { OnTimer(timerId); });
    m_hourlyTimer->start();
}

void CselvarinDlg::PostToNextTurn(std::function<void()> call) {
    // Qualified, because the plain name would find this member and hide the free function.
    morvex::PostToNextTurn(*this, std::move(call));
}

void CselvarinDlg::EndProcess(int exitCode) {
    EndProcessNow(exitCode);
}

} // namespace morvex
