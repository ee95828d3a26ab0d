#include "KeyringDaemon.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QThread>
#include <chrono>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

pid_t DaemonPid() {
    const QDBusReply<uint> pid =
        QDBusConnection::sessionBus().interface()->servicePid(kSecretService);
    EXPECT_TRUE(pid.isValid()) << "no Secret Service on the bus: "
                               << pid.error().message().toStdString();
    return pid.isValid() ? static_cast<pid_t>(pid.value()) : 0;
}

void Signal(int signal) {
    const pid_t pid = DaemonPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signal), 0);
}

void WaitUntilRunning(bool running) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (KeyringDaemon::Running() != running) {
        ASSERT_LT(std::chrono::steady_clock::now(), end)
            << "the keyring did not " << (running ? "come up" : "go away");
        QThread::msleep(50);
    }
}

} // namespace

void KeyringDaemon::Pause() {
    Signal(SIGSTOP);
}

void KeyringDaemon::Resume() {
    Signal(SIGCONT);
}

void KeyringDaemon::Stop() {
    Signal(SIGTERM);
    WaitUntilRunning(false);
}

void KeyringDaemon::Start() {
    QProcess daemon;
    daemon.setProgram(QStringLiteral("sh"));
    daemon.setArguments({QStringLiteral("-c"),
                         QStringLiteral("printf test | exec gnome-keyring-daemon --foreground "
                                        "--unlock --components=secrets")});
    // Nothing of it may keep the test's output open after the test ends.
    daemon.setStandardOutputFile(QProcess::nullDevice());
    daemon.setStandardErrorFile(QProcess::nullDevice());
    ASSERT_TRUE(daemon.startDetached());
    WaitUntilRunning(true);
}

bool KeyringDaemon::Running() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kSecretService);
}

} // namespace morvex::testing
