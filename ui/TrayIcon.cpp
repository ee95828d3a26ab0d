#include "ui/TrayIcon.h"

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
    for (const int size : {16, 22, 24, 32}) {
        icon.addFile(QStringLiteral(":/morvex/icons/tray-%1.png").arg(size));
    }
    return icon;
}

} // namespace

TrayIcon::TrayIcon(QObject* parent, Commands commands)
    : QObject(parent), m_commands(std::move(commands)), m_menu(std::make_unique<QMenu>()),
      m_icon(new QSystemTrayIcon(TrayImage(), this)) {
    QAction* show = m_menu->addAction(QStringLiteral("显示窗口"));
    QAction* exit = m_menu->addAction(QStringLiteral("退出程序"));
    m_menu->setDefaultAction(show);
    connect(show, &QAction::triggered, this, [this] { m_commands.show(); });
    connect(exit, &QAction::triggered, this, [this] { m_commands.exit(); });
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::DoubleClick) {
                    m_commands.show();
                }
            });
}

TrayIcon::~TrayIcon() {
    m_icon->hide();
}

bool TrayIcon::Create(const QString& tooltip) {
    m_icon->setToolTip(tooltip);
    m_icon->show();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::ShowBalloon(const QString& text, const QString& title) {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_icon->showMessage(title, text, QSystemTrayIcon::Information, kBalloonMs);
    }
}

void TrayIcon::Remove() {
    m_icon->hide();
}

} // namespace morvex
