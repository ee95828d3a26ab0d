// The window against a keyring that is absent, or slow to answer, at the moments that matter: run
// on a session bus of their own (see CMakeLists.txt), since they stop and start its keyring.
#include "KeyringDaemon.h"
#include "TwoHostFixture.h"
#include "UiTestSupport.h"
#include "app/ApplicationName.h"
#include "app/SettingsStore.h"
#include "app/linux/TokenMarker.h"
#include "ui/CselvarinDlg.h"
#include "ui/NextTurn.h"
#include "ui/ResourceIds.h"
#include "ui/TrayIcon.h"
#include "window/CommandGate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

const std::string kMarker(kProtectedTokenMarker);

class KeyringFaults : public TwoHostFixture {
protected:
    void SetUp() override {
        // Some cases need a process of their own; it runs this test binary afresh.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        TwoHostFixture::SetUp();
        UseLiveHosts();
        if (!KeyringDaemon::Running()) {
            KeyringDaemon::Start();
        }
        // No settings; removed without asking the keyring, which a case may want this process
        // to meet first when it has gone away.
        std::filesystem::remove(SettingsStore(ApplicationName()).Location());
    }

    void TearDown() override {
        if (KeyringDaemon::Running()) {
            KeyringDaemon::Resume(); // in case a test stopped half-way
        }
        TwoHostFixture::TearDown();
    }

    // Stores the two settings in another process, as an earlier run of the program did.
    static void StoreAsAnEarlierRun(const std::string& token, const std::string& hostname) {
        EXPECT_EXIT(
            {
                SettingsStore settings(ApplicationName());
                std::string error;
                const bool stored =
                    settings.WriteToken(token, error) && settings.WriteHostname(hostname, error);
                std::exit(stored ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }

    // An entry of the group `morvex` as it stands in the settings file.
    static std::string Stored(const char* entry) {
        const QSettings file(QString::fromStdString(SettingsStore(ApplicationName()).Location()),
                             QSettings::IniFormat);
        return file.value(QStringLiteral("morvex/%1").arg(entry)).toString().toStdString();
    }

    // The token as a new start of the program reads it.
    static std::string TokenReadAnew() {
        SettingsStore settings(ApplicationName());
        std::string token;
        std::string error;
        EXPECT_TRUE(settings.ReadToken(token, error)) << error;
        return token;
    }

    static void Type(const CselvarinDlg& dialog, const std::string& token,
                     const std::string& hostname) {
        Control<QLineEdit>(dialog, IDC_TOKEN)->setText(QString::fromStdString(token));
        Control<QLineEdit>(dialog, IDC_HOSTNAME)->setText(QString::fromStdString(hostname));
    }

    std::size_t AccountQueries() const {
        std::size_t count = 0;
        for (const auto& record : m_service.Requests()) {
            count += record.path.starts_with("/api/dyndns?") ? 1 : 0;
        }
        return count;
    }
};

// The keyring is away when the program starts: the token field stays empty, but a Start with it
// empty must not clear the token the user never cleared.
TEST_F(KeyringFaults, TokenThatCouldNotBeReadIsKeptAndReadAgainByStart) {
    // This process meets the keyring first when it has gone away, as a program started before
    // the keyring does.
    StoreAsAnEarlierRun("kept-token-7", kTestHost);
    KeyringDaemon::Stop();

    const MessageBoxAnswers answers;
    SettingsStore settings(ApplicationName());
    CselvarinDlg dialog(settings);
    dialog.OnInitDialog();
    ASSERT_EQ(answers.Texts().size(), 1U);
    EXPECT_THAT(answers.Texts()[0], HasSubstr("could not be read"));
    EXPECT_THAT(answers.Texts()[0], HasSubstr("stays stored"));
    EXPECT_TRUE(Control<QLineEdit>(dialog, IDC_TOKEN)->text().isEmpty());
    EXPECT_TRUE(Control<QPushButton>(dialog, IDC_START)->isEnabled()) << "started without a token";

    // Start with the field empty while the keyring is still away: the usual refusal, and the
    // read is tried again and fails again; nothing stored changes.
    Control<QPushButton>(dialog, IDC_START)->click();
    ASSERT_EQ(answers.Texts().size(), 3U);
    EXPECT_EQ(answers.Texts()[1], "请输入TOKEN.");
    EXPECT_THAT(answers.Texts()[2], HasSubstr("could not be read"));
    EXPECT_EQ(Stored("token"), kMarker);
    EXPECT_EQ(Stored("hostname"), kTestHost);

    // Once the keyring is back, the same Start reads the token into the field.
    KeyringDaemon::Start();
    Control<QPushButton>(dialog, IDC_START)->click();
    EXPECT_EQ(answers.Texts().size(), 4U);
    EXPECT_EQ(answers.Texts().back(), "请输入TOKEN.");
    EXPECT_EQ(Control<QLineEdit>(dialog, IDC_TOKEN)->text().toStdString(), "kept-token-7");
    EXPECT_EQ(Stored("token"), kMarker);
    EXPECT_EQ(TokenReadAnew(), "kept-token-7");

    // And the next start of the program resumes the updates with it.
    SettingsStore nextSettings(ApplicationName());
    CselvarinDlg next(nextSettings);
    next.OnInitDialog();
    EXPECT_EQ(answers.Texts().size(), 4U);
    EXPECT_EQ(Control<QLineEdit>(next, IDC_TOKEN)->text().toStdString(), "kept-token-7");
    EXPECT_TRUE(Control<QPushButton>(next, IDC_STOP)->isEnabled());
    Control<QPushButton>(next, IDC_STOP)->click();
}

// The hourly query comes, tick after tick, while Start waits for the keyring to store the token:
// one query runs once both settings are stored, not in the middle of the Start steps, and the
// ticks that came while it waited make no more.
TEST_F(KeyringFaults, HourlyQueriesDuringAStoreRunOnceAfterIt) {
    SettingsStore settings(ApplicationName());
    CselvarinDlg dialog(settings);
    dialog.OnInitDialog();
    Type(dialog, kSlowToken, kTestHost);

    std::optional<std::size_t> requestsInsideTheStore;
    std::string hostnameInsideTheStore;
    KeyringDaemon::Pause();
    QTimer::singleShot(300ms, &dialog, [&] {
        for (int tick = 0; tick < 3; ++tick) {
            dialog.OnTimer(CselvarinDlg::kHourlyTimerId);
        }
        requestsInsideTheStore = m_service.Requests().size();
        hostnameInsideTheStore = Stored("hostname");
    });
    QTimer::singleShot(1000ms, &dialog, [] { KeyringDaemon::Resume(); });
    Control<QPushButton>(dialog, IDC_START)->click();

    ASSERT_TRUE(requestsInsideTheStore.has_value()) << "the timer did not fire inside the store";
    EXPECT_EQ(hostnameInsideTheStore, "") << "the store was over before the timer fired";
    EXPECT_EQ(*requestsInsideTheStore, 0U) << "the hourly query ran inside the store";
    EXPECT_EQ(Stored("token"), kMarker);
    EXPECT_EQ(Stored("hostname"), kTestHost);
    // The worker's first query, and the hourly one that waited; the window's event loop runs.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (AccountQueries() < 2 && std::chrono::steady_clock::now() < end) {
        QTest::qWait(20);
    }
    QTest::qWait(500);
    EXPECT_EQ(AccountQueries(), 2U);
    Control<QPushButton>(dialog, IDC_STOP)->click();
}

// The tray's exit comes (over D-Bus, on a StatusNotifierItem tray) while Start waits for the
// keyring: the program ends with exit code 1 only after both settings are stored.
TEST_F(KeyringFaults, TrayExitDuringAStoreEndsTheProgramAfterIt) {
    EXPECT_EXIT(
        {
            SettingsStore settings(ApplicationName());
            CselvarinDlg dialog(settings);
            dialog.OnInitDialog();
            Type(dialog, "exit-token-3", kTestHost);
            KeyringDaemon::Pause();
            QTimer::singleShot(300ms, &dialog,
                               [&] { dialog.Tray()->Menu()->actions().at(2)->trigger(); });
            QTimer::singleShot(1000ms, &dialog, [] { KeyringDaemon::Resume(); });
            Control<QPushButton>(dialog, IDC_START)->click();
            QTest::qWait(5000);
            std::_Exit(3); // the exit that waited ends the process before this
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(Stored("token"), kMarker);
    EXPECT_EQ(Stored("hostname"), kTestHost);
    EXPECT_EQ(TokenReadAnew(), "exit-token-3");
}

// A message box of the Start steps is up: the tray's exit ends the program at once, without
// waiting for the user to close the box.
TEST_F(KeyringFaults, TrayExitWhileAWarningOfStartIsUpEndsTheProgramAtOnce) {
    EXPECT_EXIT(
        {
            SettingsStore settings(ApplicationName());
            CselvarinDlg dialog(settings);
            dialog.OnInitDialog();
            Type(dialog, "", kTestHost); // Start says "请输入TOKEN."
            QTimer::singleShot(300ms, &dialog, [&] {
                if (QApplication::activeModalWidget() == nullptr) {
                    std::_Exit(5); // no box is up: the case did not come about
                }
                dialog.Tray()->Menu()->actions().at(2)->trigger();
                std::_Exit(4); // the exit waited for the box
            });
            Control<QPushButton>(dialog, IDC_START)->click();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(1), "");
}

// A throw from inside the gate leaves it open: later commands still run.
TEST(CommandGate, OpensAgainAfterAThrowAndRunsWhatWaitedOnTheNextTurn) {
    QObject window;
    CommandGate gate(
        [&window](CommandGate::Command command) { PostToNextTurn(window, std::move(command)); });
    std::vector<int> ran;
    EXPECT_THROW(gate.WhileBusy([&] {
        gate.Run([&] { ran.push_back(1); });
        throw std::runtime_error("the keyring went away");
    }),
                 std::runtime_error);
    EXPECT_FALSE(gate.Busy());
    EXPECT_TRUE(ran.empty()) << "a command held back ran inside the step";
    gate.Run([&] { ran.push_back(2); }); // behind the one held back
    QTest::qWait(50);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    gate.Run([&] { ran.push_back(3); });
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3})) << "with nothing held back a command runs at once";
}

} // namespace
} // namespace morvex::testing
