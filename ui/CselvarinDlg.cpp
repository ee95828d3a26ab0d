#include "ui/CselvarinDlg.h"

#include "BuildConfig.h"
#include "app/ApplicationName.h"
#include "app/AutoStart.h"
#include "app/ProcessEnd.h"
#include "app/SettingsStore.h"
#include "ui/CAboutDlg.h"
#include "ui/CTransparentStatic.h"
#include "ui/DialogControls.h"
#include "ui/DisplayBridge.h"
#include "ui/LogoAccessible.h"
#include "ui/MainDialogTemplate.h"
#include "ui/NextTurn.h"
#include "ui/ProgramIcon.h"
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

QString FromNarrow(const std::string& text) {
    return QString::fromLocal8Bit(text);
}

std::string ToNarrow(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

} // namespace

CselvarinDlg::CselvarinDlg(SettingsStore& settings, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_settings(settings), m_hIcon(ProgramIcon()),
      m_gate([this](CommandGate::Command command) { PostToNextTurn(*this, std::move(command)); }) {}

CselvarinDlg::~CselvarinDlg() = default;

int CselvarinDlg::DoModal() {
    OnInitDialog();
    // Not QDialog::exec(): hiding the window into the tray would end that loop. This one ends
    // only when the window does (OK or Cancel).
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec();
    return result();
}

void CselvarinDlg::CreateControls() {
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

    // A click held back by the gate counts only if its button is still enabled when it runs.
    connect(m_btnStart, &QPushButton::clicked, this, [this] {
        m_gate.Run([this] {
            if (m_btnStart->isEnabled()) {
                OnBnClickedStart();
            }
        });
    });
    connect(m_btnStop, &QPushButton::clicked, this, [this] {
        m_gate.Run([this] {
            if (m_btnStop->isEnabled()) {
                OnBnClickedStop();
            }
        });
    });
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

void CselvarinDlg::OnInitDialog() {
    CreateControls();
    AppendAboutItem();
    setWindowIcon(m_hIcon);
    m_logo->LoadImage(QStringLiteral(":/morvex/images/logo.png"));

    m_display =
        new DisplayBridge(this, [this](const DisplayChange& change) { ApplyChange(change); });
    m_updates = std::make_unique<UpdateController>(static_cast<StartStopView&>(*this),
                                                   static_cast<StartSettings&>(*this), *m_display);
    SetupDialog();

    m_hourlyTimer = new QTimer(this);
    m_hourlyTimer->setInterval(kHourMs);
    connect(m_hourlyTimer, &QTimer::timeout, this, [this] { OnTimer(kHourlyTimerId); });
    m_hourlyTimer->start();

    // The first enabled control in tab order takes the focus.
    for (QWidget* first : {static_cast<QWidget*>(m_btnStart), static_cast<QWidget*>(m_btnStop)}) {
        if (first->isEnabled()) {
            first->setFocus();
            break;
        }
    }
}

void CselvarinDlg::SetupDialog() {
    ReadStoredToken();
    WithSettings([this](std::string& error) { return m_settings.ReadHostname(m_hostname, error); });
    UpdateData(false);

    m_updates->ShowUnknownAccount();

    CreateTrayIcon();

    RegisterAutoStart();
    std::string error;
    m_settings.WriteAutoRun(error);

    const QSize imageSize(24, 24);
    m_btnStart->setIcon(QIcon(QStringLiteral(":/morvex/images/start.png")));
    m_btnStart->setIconSize(imageSize);
    m_btnStop->setEnabled(false);
    m_btnStop->setIcon(QIcon(QStringLiteral(":/morvex/images/stop.png")));
    m_btnStop->setIconSize(imageSize);

    m_updates->AutoStart(m_token, m_hostname);
}

void CselvarinDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_token = ToNarrow(m_editToken->text());
        m_hostname = ToNarrow(m_editHostname->text());
    } else {
        m_editToken->setText(FromNarrow(m_token));
        m_editHostname->setText(FromNarrow(m_hostname));
    }
}

void CselvarinDlg::AppendAboutItem() {
    m_windowMenu = new QMenu(this);
    connect(m_windowMenu->addAction(QStringLiteral("&Minimize")), &QAction::triggered, this,
            [this] { OnSysCommand(SC_MINIMIZE); });
    connect(m_windowMenu->addAction(QStringLiteral("&Close\tAlt+F4")), &QAction::triggered, this,
            [this] { OnSysCommand(SC_CLOSE); });
    m_windowMenu->addSeparator();
    connect(m_windowMenu->addAction(QStringLiteral("&About selvarin...")), &QAction::triggered,
            this, [this] { OnSysCommand(IDM_ABOUTBOX); });
}

void CselvarinDlg::CreateTrayIcon() {
    m_pszBalloonTitle = "morvex";
    m_trayIcon =
        new TrayIcon(this, {.show = [this] { OnTrayShow(); }, .exit = [this] { OnTrayExit(); }});
    if (m_trayIcon->Create(QStringLiteral("HalvenorDDNS"))) {
        m_trayIcon->ShowBalloon(QStringLiteral("启动成功"), QString::fromUtf8(m_pszBalloonTitle));
        m_bInTray = false;
    }
}

void CselvarinDlg::OnTrayShow() {
    const bool wasInTray = m_bInTray;
    m_bInTray = !wasInTray;
    if (wasInTray) {
        RestoreFromTray();
    } else {
        HideToTray();
    }
}

void CselvarinDlg::HideToTray() {
    // A hidden window has no taskbar button; its place, size and minimised state are kept.
    hide();
}

void CselvarinDlg::RestoreFromTray() {
    show();
    if (!isMinimized()) {
        raise();
        activateWindow();
    }
}

void CselvarinDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    // With no notification area there would be no icon to bring a hidden window back: the
    // window is minimised instead, and the updates go on all the same.
    if (!TrayIcon::Available()) {
        showMinimized();
        return;
    }
    HideToTray();
    m_bInTray = true;
}

void CselvarinDlg::OnTrayExit() {
    m_gate.Run([this] {
        m_trayIcon->Remove();
        OnBnClickedStop();
        EndProcessNow(1);
    });
}

void CselvarinDlg::contextMenuEvent(QContextMenuEvent* event) {
    m_windowMenu->exec(event->globalPos());
}

void CselvarinDlg::OnSysCommand(unsigned command) {
    if ((command & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.exec();
        return;
    }
    switch (command & 0xFFF0) {
    case SC_MINIMIZE:
        showMinimized();
        break;
    case SC_CLOSE:
        close();
        break;
    default:
        break; // moving and sizing belong to the window manager here
    }
}

void CselvarinDlg::OnLogoClicked() {
    const QString address = QString::fromUtf8(build::kWebUrl);
    if (!QDesktopServices::openUrl(QUrl(address))) {
        QApplication::beep();
        QMessageBox::warning(
            this, FromNarrow(ApplicationName()),
            QStringLiteral("无法打开网页 %1：没有找到能打开它的程序。").arg(address));
    }
}

void CselvarinDlg::OnBnClickedStart() {
    m_updates->OnBnClickedStart();
}

void CselvarinDlg::OnBnClickedStop() {
    m_updates->OnBnClickedStop();
}

void CselvarinDlg::OnTimer(int timerId) {
    // Ticks while one query waits behind the gate make no second one.
    if (timerId == kHourlyTimerId && !std::exchange(m_hourlyQueryHeld, true)) {
        m_gate.Run([this] {
            m_hourlyQueryHeld = false;
            m_updates->OnHourlyTimer(m_token, m_hostname);
        });
    }
}

bool CselvarinDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == m_editToken || watched == m_editHostname)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            UpdateData(true);
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CselvarinDlg::done(int result) {
    OnDestroy();
    QDialog::done(result);
}

void CselvarinDlg::OnDestroy() {
    if (m_hourlyTimer != nullptr) {
        m_hourlyTimer->stop();
    }
}

void CselvarinDlg::ApplyChange(const DisplayChange& change) {
    if (const auto* narrow = std::get_if<std::string>(&change.text)) {
        if (change.control == IDC_STATUS) {
            m_stcStatus->setText(FromNarrow(*narrow));
        } else if (change.control == IDC_PUBLIC_IP) {
            m_stcPublicIp->setMarkup(FromNarrow(*narrow));
        }
        return;
    }
    const QString markup = QString::fromStdU16String(std::get<std::u16string>(change.text));
    if (change.control == IDC_LEVEL) {
        m_stcLevel->setMarkup(markup);
    } else if (change.control == IDC_EXPIRY) {
        m_stcExpiry->setMarkup(markup);
    }
}

void CselvarinDlg::WarnUser(const std::string& text) {
    QMessageBox::warning(this, FromNarrow(ApplicationName()), FromNarrow(text));
}

void CselvarinDlg::ReadFields(std::string& token, std::string& hostname) {
    UpdateData(true);
    token = m_token;
    hostname = m_hostname;
}

void CselvarinDlg::ShowMessage(const std::string& text) {
    WarnUser(text);
}

void CselvarinDlg::ShowRunning(bool running) {
    QPushButton* const now = running ? m_btnStop : m_btnStart;
    QPushButton* const before = running ? m_btnStart : m_btnStop;
    // The button just pressed hands the focus to its partner. Left to Qt, the focus would pass on
    // to an edit field, whose blinking caret keeps a shown window repainting twice a second.
    const bool hadFocus = before->hasFocus();
    now->setEnabled(true);
    before->setEnabled(false);
    if (hadFocus) {
        now->setFocus(Qt::TabFocusReason);
    }
}

void CselvarinDlg::StoreToken(const std::string& token) {
    if (!WithSettings([&](std::string& error) { return m_settings.WriteToken(token, error); })) {
        return;
    }
    if (token.empty() && m_settings.TokenUnread()) {
        // The field is empty only because the stored token could not be read at start; the
        // keyring may answer now.
        ReadStoredToken();
        UpdateData(false);
    }
}

void CselvarinDlg::ReadStoredToken() {
    WithSettings([this](std::string& error) { return m_settings.ReadToken(m_token, error); });
}

void CselvarinDlg::StoreHostname(const std::string& hostname) {
    WithSettings([&](std::string& error) { return m_settings.WriteHostname(hostname, error); });
}

bool CselvarinDlg::WithSettings(const std::function<bool(std::string& error)>& call) {
    std::string error;
    bool done = false;
    m_gate.WhileBusy([&] { done = call(error); });
    if (!done) {
        WarnUser(error);
    }
    return done;
}

} // namespace morvex
