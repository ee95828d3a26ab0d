// The Qt program's wake-up watch on a real private system bus (a dbus-daemon of the test's own, in
// place of the system's): logind's PrepareForSleep(false) is a wake-up; its PrepareForSleep(true),
// and the same signal from a client that is not logind now, are not. A bus that never answers
// holds up nothing.
#include "ui/ResumeWatch.h"

#include "RecordingDebugSink.h"
#include "linux/SilentBus.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace morvex::testing {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kBus = QStringLiteral("org.freedesktop.DBus");

class ResumeWatchTest : public ::testing::Test {
protected:
    // One bus for the whole suite; each watch connects to DBUS_SYSTEM_BUS_ADDRESS when it is made.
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

    void TearDown() override {
        for (const QString& name : m_connections) {
            QDBusConnection::disconnectFromBus(name);
        }
    }

    QDBusConnection Connect(const QString& name) {
        m_connections << name;
        QDBusConnection connection = QDBusConnection::connectToBus(s_address, name);
        EXPECT_TRUE(connection.isConnected()) << name.toStdString();
        return connection;
    }

    static QDBusMessage PrepareForSleep(bool sleeping, const QString& to = {}) {
        QDBusMessage signal =
            to.isEmpty()
                ? QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                             QStringLiteral("PrepareForSleep"))
                : QDBusMessage::createTargetedSignal(
                      to, QStringLiteral("/org/freedesktop/login1"),
                      QStringLiteral("org.freedesktop.login1.Manager"),
                      QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        return signal;
    }

    // PrepareForSleep(sleeping) from `sender`'s connection, to whoever listens for it.
    static void Send(const QDBusConnection& sender, bool sleeping) {
        ASSERT_TRUE(sender.send(PrepareForSleep(sleeping)));
    }

    // The unique names on the bus but `sender`'s own.
    static QStringList Others(const QDBusConnection& sender) {
        const QDBusReply<QStringList> names = sender.call(QDBusMessage::createMethodCall(
            kBus, QStringLiteral("/org/freedesktop/DBus"), kBus, QStringLiteral("ListNames")));
        QStringList others;
        for (const QString& name : names.value()) {
            if (name.startsWith(u':') && name != sender.baseService()) {
                others << name;
            }
        }
        return others;
    }

    // PrepareForSleep(sleeping) addressed to each other connection, the watch's among them: the
    // bus delivers it whatever the watch's match rules say.
    static void SendToEach(const QDBusConnection& sender, bool sleeping) {
        for (const QString& other : Others(sender)) {
            ASSERT_TRUE(sender.send(PrepareForSleep(sleeping, other)));
        }
    }

    // NameOwnerChanged in the bus's words, saying `sender` now owns logind's name, addressed to
    // each other connection.
    static void ClaimLogindToEach(const QDBusConnection& sender) {
        for (const QString& other : Others(sender)) {
            QDBusMessage claim =
                QDBusMessage::createTargetedSignal(other, QStringLiteral("/org/freedesktop/DBus"),
                                                   kBus, QStringLiteral("NameOwnerChanged"));
            claim << kLogind << QString() << sender.baseService();
            ASSERT_TRUE(sender.send(claim));
        }
    }

    // Returns once the bus has passed on everything `sender` sent before: what another client
    // sends afterwards reaches the watch after it.
    static void Settle(const QDBusConnection& sender) {
        const QDBusReply<QString> id = sender.call(QDBusMessage::createMethodCall(
            kBus, QStringLiteral("/org/freedesktop/DBus"), kBus, QStringLiteral("GetId")));
        ASSERT_TRUE(id.isValid()) << id.error().message().toStdString();
    }

    // Waits until the watch has heard from the bus that `logind` speaks for logind.
    void ExpectLogindHeard(const QDBusConnection& logind) {
        const std::string heard =
            "wake-ups heard from logind, " + logind.baseService().toStdString() + " ";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto lines = m_debug.Lines();
                return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                    return line.starts_with(heard);
                });
            },
            20000))
            << "the watch never heard who logind is";
    }

    static inline std::unique_ptr<QTemporaryDir> s_folder;
    static inline std::unique_ptr<QProcess> s_daemon;
    static inline QString s_address;
    RecordingDebugSink m_debug;
    QStringList m_connections;
};

TEST_F(ResumeWatchTest, OnlyLogindsWakeUpCounts) {
    // logind is on the bus before the program starts, as on every system.
    QDBusConnection logind = Connect(QStringLiteral("logind"));
    ASSERT_TRUE(logind.registerService(kLogind));
    QDBusConnection stranger = Connect(QStringLiteral("stranger"));

    int wakeUps = 0;
    QObject context;
    new ResumeWatch(&context, [&] { ++wakeUps; });
    ExpectLogindHeard(logind);

    Send(stranger, false);
    SendToEach(stranger, false);
    ClaimLogindToEach(stranger);
    Send(stranger, false);
    SendToEach(stranger, false);
    Settle(stranger);
    Send(logind, true);  // going to sleep
    Send(logind, false); // back
    // The stranger's signals reached the watch before logind's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wakeUps > 0; }, 10000)) << "no wake-up heard";
    EXPECT_EQ(wakeUps, 1);

    SendToEach(logind, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wakeUps == 2; }, 10000)) << "a second wake-up lost";
}

TEST_F(ResumeWatchTest, AWakeUpCountsOnlyFromLogindsOwnerNow) {
    QDBusConnection before = Connect(QStringLiteral("logind before"));
    ASSERT_TRUE(before.registerService(kLogind));
    QDBusConnection after = Connect(QStringLiteral("logind after"));

    int wakeUps = 0;
    QObject context;
    new ResumeWatch(&context, [&] { ++wakeUps; });
    ExpectLogindHeard(before);
    ASSERT_TRUE(before.unregisterService(kLogind));
    ASSERT_TRUE(after.registerService(kLogind));
    ExpectLogindHeard(after);

    Send(before, false);
    SendToEach(before, false);
    Settle(before);
    Send(after, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wakeUps > 0; }, 10000)) << "no wake-up heard";
    EXPECT_EQ(wakeUps, 1) << "a wake-up from logind's former owner";
}

// A bus that takes the connection and never answers: the watch is made at once, the window's
// event loop runs on, and after a while the watch gives up with one line.
TEST_F(ResumeWatchTest, ASilentBusHoldsUpNothing) {
    const QTemporaryDir folder;
    const SilentBus silent(folder.path().toStdString());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray::fromStdString(silent.Address()));
    QElapsedTimer took;
    took.start();
    QObject context;
    new ResumeWatch(&context, [] {});
    const qint64 ms = took.elapsed();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", s_address.toUtf8());
    // Far below the 25 s and more that a wait for such a bus takes.
    EXPECT_LT(ms, 10000) << "the watch waited for the bus";

    bool ran = false;
    QTimer::singleShot(0, &context, [&] { ran = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000)) << "the event loop was held up";

    const std::string gaveUp = "no system bus, so no update at wake-up: system bus: no answer in";
    const auto said = [&] {
        const auto lines = m_debug.Lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.starts_with(gaveUp); });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return said() > 0; }, 60000)) << "never given up";
    QTest::qWait(100);
    EXPECT_EQ(said(), 1);
}

} // namespace
} // namespace morvex::testing
