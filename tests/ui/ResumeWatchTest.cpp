// The Qt program's wake-up watch on a real private system bus (a dbus-daemon of the test's own, in
// place of the system's): logind's PrepareForSleep(false) is a wake-up; its PrepareForSleep(true),
// and the same signal from a client that is not logind, are not.
#include "ui/ResumeWatch.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace morvex::testing {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");

class ResumeWatchTest : public ::testing::Test {
protected:
    // The bus is this process's system bus from the first use of it on: one for the whole suite.
    static void SetUpTestSuite() {
        s_folder = std::make_unique<QTemporaryDir>();
        const QString config = s_folder->filePath(QStringLiteral("system-bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral(
                "<busconfig><type>system</type><listen>unix:dir=%1</listen>"
                "<auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/></policy></busconfig>")
                .arg(s_folder->path())
                .toUtf8());
        file.close();
        s_daemon = std::make_unique<QProcess>();
        s_daemon->start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                         QStringLiteral("--print-address")});
        ASSERT_TRUE(s_daemon->waitForReadyRead(20000)) << "the private system bus did not start";
        s_address = QString::fromUtf8(s_daemon->readLine().trimmed());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", s_address.toUtf8());
    }
    static void TearDownTestSuite() {
        s_daemon->kill();
        s_daemon->waitForFinished();
        s_daemon.reset();
        s_folder.reset();
    }

    // PrepareForSleep(sleeping) from `sender`'s connection.
    static void Send(const QDBusConnection& sender, bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        ASSERT_TRUE(sender.send(signal));
    }

    static inline std::unique_ptr<QTemporaryDir> s_folder;
    static inline std::unique_ptr<QProcess> s_daemon;
    static inline QString s_address;
};

TEST_F(ResumeWatchTest, OnlyLogindsWakeUpCounts) {
    // logind is on the bus before the program starts, as on every system: the watch learns its
    // owner when it connects.
    QDBusConnection logind = QDBusConnection::connectToBus(s_address, QStringLiteral("logind"));
    ASSERT_TRUE(logind.registerService(kLogind));
    QDBusConnection stranger = QDBusConnection::connectToBus(s_address, QStringLiteral("stranger"));
    ASSERT_TRUE(stranger.isConnected());

    int wakeUps = 0;
    QObject context;
    new ResumeWatch(&context, [&] { ++wakeUps; });

    Send(stranger, false); // not logind
    Send(logind, true);    // going to sleep
    Send(logind, false);   // back
    EXPECT_TRUE(QTest::qWaitFor([&] { return wakeUps > 0; }, 10000)) << "no wake-up heard";
    // A quiet while for any other to show, then exactly one.
    QTest::qWait(1000);
    EXPECT_EQ(wakeUps, 1);

    Send(logind, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wakeUps == 2; }, 10000)) << "a second wake-up lost";

    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
}

} // namespace
} // namespace morvex::testing
