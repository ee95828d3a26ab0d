/*
 * Finds the owner of the Secret Service name by asking the session bus through dbus-send, and acts
 * on that process with signals. The process id is looked up afresh for each signal, so a restarted
 * daemon is found under its new id. Stop and Start then poll Running until the bus name has gone
 * or come back.
 */
#include "KeyringDaemon.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <QProcess>
#include <QThread>
#include <chrono>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;

// Asks the session bus itself with dbus-send, so that no D-Bus library runs in the test process
// beside the program's own keyring calls.
QString AskTheBus(const QString& method, const QString& name) {
    QProcess send;
    send.start(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
         QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
         QStringLiteral("org.freedesktop.DBus.") + method, QStringLiteral("string:") + name});
    // If dbus-send cannot start, the reply is empty, and both DaemonPid and Running read that as a
    // name without an owner.
    send.waitForFinished(30'000);
    return QString::fromUtf8(send.readAllStandardOutput());
}

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

pid_t DaemonPid() {
    const QString reply = AskTheBus(QStringLiteral("GetConnectionUnixProcessID"), kSecretService);
    const qsizetype at = reply.indexOf(QStringLiteral("uint32 "));
    EXPECT_GE(at, 0) << "no Secret Service on the bus";
    // The 7 skips "uint32 " itself: from "   uint32 4321" and a line end, trimming leaves "4321".
    // 0 stands for no process.
    return at < 0 ? 0 : static_cast<pid_t>(reply.mid(at + 7).trimmed().toUInt());
}

void Signal(int signal) {
    const pid_t pid = DaemonPid();
    // kill with pid 0 would signal the test's own process group, so a failed lookup has to end
    // here.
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
    // printf adds no newline, so the password on standard input is exactly "test".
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
    return AskTheBus(QStringLiteral("NameHasOwner"), kSecretService)
        .contains(QStringLiteral("boolean true"));
}

} // namespace morvex::testing
