#include "app/ApplicationName.h"
#include "app/SettingsStore.h"
#include "ui/CAboutDlg.h"
#include "ui/CselvarinDlg.h"
#include "ui/TrayHost.h"
#include "ui/TrayIcon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>

namespace morvex::testing {
namespace {

class TrayAndWindowMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_settings.WriteToken("", error);
        m_settings.WriteHostname("", error);
        m_dialog.OnInitDialog();
        m_dialog.show();
    }

    SettingsStore m_settings{ApplicationName()};
    CselvarinDlg m_dialog{m_settings};
};

// Closes every About box that opens while it lives, counting them.
class AboutBoxCounter {
public:
    AboutBoxCounter() {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (auto* box = dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
                ++m_opened;
                box->accept();
            }
        });
        m_poll.start(5);
    }
    int Opened() const { return m_opened; }

private:
    QTimer m_poll;
    int m_opened = 0;
};

// A tray host that owns its bus name but never answers (hung, or busy at session start) must not
// hold the window's set-up for D-Bus's default 25 seconds: the icon is then taken for an XEmbed
// one.
TEST(TrayHost, AWatcherThatNeverAnswersIsGivenUpOnSoon) {
    const char* holdTheName = "import dbus, sys, time\n"
                              "bus = dbus.SessionBus()\n"
                              "bus.request_name('org.kde.StatusNotifierWatcher')\n"
                              "print('ready', flush=True)\n"
                              "time.sleep(120)\n"; // no main loop: no call is ever answered
    QProcess watcher;
    watcher.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QString::fromUtf8(holdTheName)});
    ASSERT_TRUE(watcher.waitForReadyRead(20000)) << watcher.readAllStandardError().toStdString();
    ASSERT_EQ(watcher.readLine().trimmed(), "ready");

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(TrayHostSpeaksStatusNotifierItem());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(15));
    watcher.kill();
    watcher.waitForFinished();
}

TEST_F(TrayAndWindowMenuTest, ShowCommandToggles) {
    EXPECT_FALSE(m_dialog.InTray());
    m_dialog.OnTrayShow();
    EXPECT_TRUE(m_dialog.InTray());
    EXPECT_FALSE(m_dialog.isVisible());
    m_dialog.OnTrayShow();
    EXPECT_FALSE(m_dialog.InTray());
    EXPECT_TRUE(m_dialog.isVisible());
}

// The offscreen platform has no notification area, as stock GNOME has none: the close box must
// not hide the window where no icon could bring it back. (The desktop tests close it into real
// trays.)
TEST_F(TrayAndWindowMenuTest, WithoutANotificationAreaTheCloseBoxMinimises) {
    ASSERT_FALSE(TrayIcon::Available());
    m_dialog.close();
    EXPECT_FALSE(m_dialog.InTray());
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_TRUE(m_dialog.isMinimized());
    EXPECT_EQ(m_dialog.result(), 0); // the window did not end
}

TEST_F(TrayAndWindowMenuTest, AMinimisedWindowComesBackMinimised) {
    m_dialog.showMinimized();
    m_dialog.OnTrayShow();
    EXPECT_FALSE(m_dialog.isVisible());
    m_dialog.OnTrayShow();
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_TRUE(m_dialog.isMinimized());
}

TEST_F(TrayAndWindowMenuTest, TrayMenuHasTheThreeItemsWithShowAsDefault) {
    QMenu* menu = m_dialog.Tray()->Menu();
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "显示窗口");
    EXPECT_EQ(actions[1]->text(), "立即更新");
    EXPECT_EQ(actions[2]->text(), "退出程序");
    EXPECT_EQ(menu->defaultAction(), actions[0]);
    EXPECT_EQ(m_dialog.Tray()->Icon()->toolTip(), "HalvenorDDNS");

    actions[0]->trigger();
    EXPECT_TRUE(m_dialog.InTray());
    emit m_dialog.Tray()->Icon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(m_dialog.InTray());
    emit m_dialog.Tray()->Icon()->activated(QSystemTrayIcon::Trigger); // a single click: nothing
    EXPECT_FALSE(m_dialog.InTray());
}

TEST_F(TrayAndWindowMenuTest, WindowMenuEndsWithASeparatorAndTheAboutItem) {
    const auto actions = m_dialog.WindowMenu()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "&Minimize");
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), "&About selvarin...");
}

TEST_F(TrayAndWindowMenuTest, SysCommandOpensTheAboutBoxForEveryLowNibble) {
    AboutBoxCounter about;
    for (unsigned command = 0x0010; command <= 0x001F; ++command) {
        m_dialog.OnSysCommand(command);
    }
    EXPECT_EQ(about.Opened(), 16);
    m_dialog.WindowMenu()->actions()[3]->trigger();
    EXPECT_EQ(about.Opened(), 17);

    // The standard commands keep their meaning and open nothing.
    m_dialog.OnSysCommand(0xF010); // move: the window manager's
    EXPECT_TRUE(m_dialog.isVisible());
    m_dialog.OnSysCommand(CselvarinDlg::SC_MINIMIZE);
    EXPECT_TRUE(m_dialog.isMinimized());
    m_dialog.showNormal();
    m_dialog.OnSysCommand(CselvarinDlg::SC_CLOSE);
    EXPECT_TRUE(m_dialog.isMinimized()) << "closed as the close box closes, with no tray here";
    EXPECT_EQ(about.Opened(), 17);
}

} // namespace
} // namespace morvex::testing
