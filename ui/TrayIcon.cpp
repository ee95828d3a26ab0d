/*
 * Wraps Qt's tray icon and turns its menu items and clicks into the three callbacks the owner
 * passes in. The constructor prepares everything unseen, Create shows the icon, and Remove or the
 * destructor hides it. The kind of tray, asked once at construction, decides both which click
 * counts and whether balloons are drawn.
 */
#include "ui/TrayIcon.h"

#include "ui/TrayHost.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <utility>

namespace morvex {
namespace {

// Notification areas keep a balloon up for as long as they allow; ask for the longest usual one.
constexpr int kBalloonMs = 30'000;

QIcon TrayImage() {
    QIcon icon;
    // The usual sizes and twice them, for a tray drawn at scale 2.
    for (const int size : {16, 22, 24, 32, 44, 48, 64}) {
        icon.addFile(QStringLiteral(":/morvex/icons/tray-%1.png").arg(size));
    }
    return icon;
}

} // namespace

// The tray host is asked before the QSystemTrayIcon is made, an order that follows from the member
// declarations.
TrayIcon::TrayIcon(QObject* parent, Commands commands)
    : QObject(parent), m_commands(std::move(commands)),
      m_clickActivates(TrayHostSpeaksStatusNotifierItem()), m_menu(std::make_unique<QMenu>()),
      m_icon(new QSystemTrayIcon(TrayImage(), this)) {
    QAction* show = m_menu->addAction(QStringLiteral("显示窗口"));
    QAction* updateNow = m_menu->addAction(QStringLiteral("立即更新"));
    QAction* exit = m_menu->addAction(QStringLiteral("退出程序"));
    m_menu->setDefaultAction(show);
    connect(show, &QAction::triggered, this, [this] { m_commands.show(); });
    connect(updateNow, &QAction::triggered, this, [this] { m_commands.updateNow(); });
    connect(exit, &QAction::triggered, this, [this] { m_commands.exit(); });
    // Qt does not take ownership of the menu; m_menu keeps it.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // In an XEmbed tray a single click arrives as Trigger and is passed over; on a
                // StatusNotifierItem host the same Trigger shows the window.
                if (why == QSystemTrayIcon::DoubleClick ||
                    (m_clickActivates && why == QSystemTrayIcon::Trigger)) {
                    m_commands.show();
                }
            });
}

// Hidden first, while the menu still exists: m_menu is destroyed before the base class deletes the
// icon.
TrayIcon::~TrayIcon() {
    m_icon->hide();
}

bool TrayIcon::Create(const QString& tooltip) {
    m_icon->setToolTip(tooltip);
    m_icon->show();
    // False does not undo show(): the icon stays requested and appears once there is an area.
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::ShowBalloon(const QString& text, const QString& title) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_icon->showMessage(title, text, QSystemTrayIcon::Information, kBalloonMs);
    }
}

bool TrayIcon::DrawsBalloons() const {
    return !m_clickActivates && QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::Remove() {
    m_icon->hide();
}

bool TrayIcon::Available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace morvex
