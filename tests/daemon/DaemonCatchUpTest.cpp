#include "DaemonRunning.h"
#include "PrivateSystemBus.h"
#include "linux/SilentBus.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A network change or a wake-up brings the next update forward to this long after it...
constexpr auto kSettleTime = 3s;
// ...but never within this of the update before.
constexpr auto kEventSpacing = 10s;
// What a slow, loaded machine may add to either.
constexpr auto kMargin = 20s;

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The daemon with an account whose interval is an hour, in the test's own network: every update
// after the first is one brought forward.
class DaemonCatchingUp : public DaemonRunning {
protected:
    std::unique_ptr<DaemonProcess> StartHourly(std::map<std::string, std::string> environment = {},
                                               std::vector<std::string> more = {}) {
        auto daemon =
            Start(Configure(kTestHost, kHourlyToken), std::move(environment), std::move(more));
        EXPECT_TRUE(Notified("READY=1"));
        return daemon;
    }

    std::vector<Clock::time_point> UpdateTimes() const {
        std::vector<Clock::time_point> times;
        for (const auto& record : m_service.Requests()) {
            if (record.path.starts_with("/api/dyndns/v2/update")) {
                times.push_back(record.received);
            }
        }
        return times;
    }

    // Waits until an event may bring an update forward again, and a while longer, in which an
    // update wrongly brought forward by what came before would have come.
    void WaitOutTheSpacing() const {
        std::this_thread::sleep_until(UpdateTimes().back() + kEventSpacing + 2s);
    }

    static void Ip(const std::string& arguments) {
        const std::string command = "ip " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Expects update number `before` + 1 after `event`, no sooner than `settle`, and prints how
    // long it took from the event to the service's receiving the request.
    void ExpectBroughtForward(std::size_t before, Clock::time_point event, Clock::duration settle,
                              const std::string& what) {
        ASSERT_TRUE(
            WaitUntil([&] { return UpdateTimes().size() > before; },
                      std::chrono::duration_cast<std::chrono::milliseconds>(kSettleTime + kMargin)))
            << what << ": no update";
        const auto took = UpdateTimes()[before] - event;
        EXPECT_GE(took, settle) << what << ": the update came before its time";
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
        std::printf("[ measured ] %s: %lld ms from the event to the update request\n", what.c_str(),
                    static_cast<long long>(ms));
        RecordProperty(what, std::to_string(ms));
    }

    // Waits until the daemon (run with --debug) has heard from the bus that `logind` speaks for
    // logind: from then on the daemon's watch takes its signals.
    static void ExpectLogindHeard(const DaemonProcess& daemon, const SleepSignalSender& logind) {
        const std::string heard = "wake-ups heard from logind, " + logind.UniqueName() + " ";
        ASSERT_TRUE(WaitUntil([&] { return Occurrences(daemon.ErrorOutput(), heard) > 0; }))
            << "the daemon never heard who logind is: " << daemon.ErrorOutput();
    }

    // Makes each change in turn: one update each where `seen`, none for the others.
    void ExpectOneUpdatePerChange(const std::vector<std::pair<std::string, bool>>& changes) {
        auto daemon = StartHourly();
        std::size_t expected = 1;
        for (const auto& [change, seen] : changes) {
            WaitOutTheSpacing();
            ASSERT_EQ(UpdateTimes().size(), expected) << "before " << change;
            const auto event = Clock::now();
            Ip(change);
            if (seen) {
                ExpectBroughtForward(expected++, event, kSettleTime, change);
            }
        }
        WaitOutTheSpacing();
        EXPECT_EQ(UpdateTimes().size(), expected) << "after the last change";
        daemon->Signal(SIGTERM);
        ASSERT_TRUE(daemon->Wait(20s));
        EXPECT_EQ(Occurrences(daemon->ErrorOutput(), "next update brought forward: network change  "
                                                     "[MORVEX_CATCHUP=network-change]"),
                  expected - 1)
            << daemon->ErrorOutput();
    }
};

TEST_F(DaemonCatchingUp, AnAddressThatComesOrGoesMakesOneUpdate) {
    ExpectOneUpdatePerChange({{"route add 198.51.100.0/24 dev lo", false},
                              {"addr add 192.0.2.10/24 dev lo", true},
                              {"addr del 192.0.2.10/24 dev lo", true}});
}

TEST_F(DaemonCatchingUp, ADefaultRouteThatComesOrGoesMakesOneUpdate) {
    ExpectOneUpdatePerChange({{"route add default dev lo table 100", false},
                              {"route add default dev lo", true},
                              {"route del default dev lo", true}});
}

// A hundred changes within a second: at most two updates, counted after a generous quiet time.
TEST_F(DaemonCatchingUp, AStormOfChangesMakesAtMostTwoUpdates) {
    auto daemon = StartHourly();
    const std::string batch = WriteFile("storm", "addr add 192.0.2.10/24 dev lo\n"
                                                 "addr del 192.0.2.10/24 dev lo\n");
    WaitOutTheSpacing();
    const auto event = Clock::now();
    for (int round = 0; round < 50; ++round) {
        std::this_thread::sleep_until(event + round * 20ms);
        Ip("-batch " + batch);
    }
    ExpectBroughtForward(1, event, kSettleTime, "a storm of 100 changes");
    std::this_thread::sleep_until(event + kSettleTime + kEventSpacing + kSettleTime + 8s);
    const auto updates = UpdateTimes().size();
    EXPECT_GE(updates, 2U);
    EXPECT_LE(updates, 3U) << "more than two updates for the storm";
    daemon->Signal(SIGTERM);
    ASSERT_TRUE(daemon->Wait(20s));
    EXPECT_EQ(Occurrences(daemon->ErrorOutput(), "next update brought forward: network change"),
              updates - 1);
}

// SIGUSR1 (systemctl kill -s USR1 morvexd) makes the next update now. The test's network has no
// system bus: the daemon says so once and goes on.
TEST_F(DaemonCatchingUp, Sigusr1MakesOneUpdateNow) {
    auto daemon = StartHourly();
    // Past the second that any two updates keep between them.
    std::this_thread::sleep_for(1500ms);
    const auto event = Clock::now();
    daemon->Signal(SIGUSR1);
    ExpectBroughtForward(1, event, 0s, "SIGUSR1");
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(UpdateTimes().size(), 2U);
    daemon->Signal(SIGTERM);
    const auto end = daemon->Wait(20s);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
    const std::string log = daemon->ErrorOutput();
    EXPECT_EQ(Occurrences(log, "next update brought forward: request (SIGUSR1)  "
                               "[MORVEX_CATCHUP=request]"),
              1U)
        << log;
    EXPECT_EQ(Occurrences(log, "wake-ups from sleep not watched (system bus: "), 1U) << log;
    EXPECT_EQ(Occurrences(log, "network changes not watched"), 0U) << log;
}

// On a bus of the test's in place of the system bus: logind's PrepareForSleep(false) makes one
// update. Going to sleep (true) makes none, and so does the same signal from any other client,
// sent to all or addressed to the daemon's connection alone (which the bus delivers whatever the
// daemon's match rules say), even after that client has told the daemon, in the bus's words, that
// it now owns logind's name.
TEST_F(DaemonCatchingUp, OnlyLogindsWordOfAWakeUpMakesAnUpdate) {
    PrivateSystemBus bus(Folder());
    SleepSignalSender logind(bus.Address(), true);
    SleepSignalSender impostor(bus.Address(), false);
    auto daemon = StartHourly({{"DBUS_SYSTEM_BUS_ADDRESS", bus.Address()}}, {"--debug"});
    ExpectLogindHeard(*daemon, logind);
    WaitOutTheSpacing();
    logind.Send(true);
    impostor.Send(false);
    impostor.SendToEach(false);
    impostor.ClaimLogindToEach();
    impostor.Send(false);
    impostor.SendToEach(false);
    std::this_thread::sleep_for(kSettleTime + 5s);
    EXPECT_EQ(UpdateTimes().size(), 1U) << "going to sleep, or a wake-up not from logind";

    const auto event = Clock::now();
    logind.Send(false);
    ExpectBroughtForward(1, event, kSettleTime, "PrepareForSleep(false)");
    WaitOutTheSpacing();
    EXPECT_EQ(UpdateTimes().size(), 2U);
    daemon->Signal(SIGTERM);
    ASSERT_TRUE(daemon->Wait(20s));
    const std::string log = daemon->ErrorOutput();
    EXPECT_EQ(Occurrences(log, "next update brought forward: resume from sleep  "
                               "[MORVEX_CATCHUP=resume]"),
              1U)
        << log;
    EXPECT_EQ(Occurrences(log, "not watched"), 0U) << log;
}

// logind's name changes hands (logind started again): the new owner's wake-up counts, and the old
// owner's no longer does, sent to all or to the daemon alone.
TEST_F(DaemonCatchingUp, AWakeUpCountsOnlyFromLogindsOwnerNow) {
    PrivateSystemBus bus(Folder());
    SleepSignalSender before(bus.Address(), true);
    SleepSignalSender after(bus.Address(), false);
    auto daemon = StartHourly({{"DBUS_SYSTEM_BUS_ADDRESS", bus.Address()}}, {"--debug"});
    ExpectLogindHeard(*daemon, before);
    before.ReleaseLogind();
    after.TakeLogind();
    ExpectLogindHeard(*daemon, after);
    WaitOutTheSpacing();
    before.Send(false);
    before.SendToEach(false);
    std::this_thread::sleep_for(kSettleTime + 5s);
    EXPECT_EQ(UpdateTimes().size(), 1U) << "a wake-up from logind's former owner";

    const auto event = Clock::now();
    after.Send(false);
    ExpectBroughtForward(1, event, kSettleTime, "PrepareForSleep(false) from the new owner");
    daemon->Signal(SIGTERM);
    ASSERT_TRUE(daemon->Wait(20s));
}

// A system bus that takes the connection and never answers holds up neither the first update nor
// READY=1 (the bus's own wait for it is 90 s, systemd's start timeout). The watch gives up on it
// with one warning, and the rest goes on.
TEST_F(DaemonCatchingUp, ASilentSystemBusHoldsNothingUp) {
    SilentBus bus(Folder());
    auto daemon =
        Start(Configure(kTestHost, kHourlyToken), {{"DBUS_SYSTEM_BUS_ADDRESS", bus.Address()}});
    EXPECT_TRUE(WaitUntil([&] { return !UpdateTimes().empty(); }, 20s)) << "no first update";
    EXPECT_TRUE(Notified("READY=1"));
    const std::string warning =
        "wake-ups from sleep no longer watched (system bus: no answer in 25 seconds";
    ASSERT_TRUE(WaitUntil([&] { return Occurrences(daemon->ErrorOutput(), warning) > 0; }, 60s))
        << daemon->ErrorOutput();

    const auto event = Clock::now();
    daemon->Signal(SIGUSR1);
    ExpectBroughtForward(1, event, 0s, "SIGUSR1 with the bus given up");
    daemon->Signal(SIGTERM);
    ASSERT_TRUE(daemon->Wait(20s));
    const std::string log = daemon->ErrorOutput();
    EXPECT_EQ(Occurrences(log, warning), 1U) << log;
    EXPECT_EQ(Occurrences(log, "not watched"), 0U) << log;
}

} // namespace
} // namespace morvex::testing
