#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace morvex {

// The program's icon in the notification area, with its tooltip, its menu ("显示窗口", the
// default item, "立即更新" and "退出程序") and the start balloon. When no notification area exists
// yet the icon waits, and Qt puts it there once one appears (also after the tray host restarts).
class TrayIcon final : public QObject {
public:
    struct Commands {
        // The menu's default item, and a double click on the icon (a click where the tray is a
        // StatusNotifierItem host, which has no double click).
        std::function<void()> show;
        std::function<void()> updateNow;
        std::function<void()> exit;
    };

    TrayIcon(QObject* parent, Commands commands);
    ~TrayIcon() override;

    // Puts the icon up. True when a notification area took it now.
    bool Create(const QString& tooltip);
    // A balloon with the information icon; does nothing without a notification area.
    void ShowBalloon(const QString& text, const QString& title);
    // Whether a balloon shows beside the icon now: Qt draws one in an XEmbed tray, while a
    // StatusNotifierItem host passes it on to the desktop's notification daemon.
    bool DrawsBalloons() const;
    // Takes the icon down.
    void Remove();
    // Whether a notification area is there now to hide the window into.
    static bool Available();

    QMenu* Menu() const { return m_menu.get(); }
    QSystemTrayIcon* Icon() const { return m_icon; }

private:
    Commands m_commands;
    bool m_clickActivates;
    std::unique_ptr<QMenu> m_menu; // a widget, so it cannot be the child of this object
    QSystemTrayIcon* m_icon;
};

} // namespace morvex
