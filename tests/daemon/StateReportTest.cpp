/*
 * Checks the exact text and the return value of PrintStatus and PrintHistory against hand-built
 * state. Target and Outcome build the records, a print call writes them to a stream in memory, and
 * Capture hands back what was written together with the returned number. PrintStatus is given the
 * current time as an argument, so ages are counted from kNoon and not from the machine's clock.
 * PrintHistory turns seconds into local dates, so its tests must fix the time zone before they
 * print.
 */
#include "daemon/StateReport.h"

#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace morvex::testing {
namespace {

using daemon::HostState;
using daemon::LastOutcome;
using daemon::PrintHistory;
using daemon::PrintStatus;

using Targets = std::vector<std::pair<std::string, std::string>>;

// Times below are in UTC+8 without daylight saving: 2027-01-05 12:00:00 there.
constexpr const char* kZone = "CST-8";
// Unix seconds: 20,823 days of 86,400 s plus 4 h is 04:00 UTC, which is noon in kZone. A POSIX
// zone string counts hours west of UTC as positive, hence the minus sign for a zone east of it.
constexpr std::int64_t kNoon = 1'799'121'600;

// What a print call writes, and its value.
struct Printed {
    int value;
    std::string text;
};

// Print is called once with an open stream and must return an int; it must not close the stream,
// since that is done here.
template <typename Print>
Printed Capture(Print print) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    EXPECT_NE(out, nullptr);
    const int value = print(out);
    // Closing flushes the stream and brings buffer and size up to date; before that, neither can
    // be relied on to hold the whole text.
    std::fclose(out);
    // Copied by length, so a NUL byte in the output would be kept and compared too. The copy has
    // to be made before the buffer is freed.
    Printed printed{value, std::string(buffer, size)};
    // open_memstream allocates the buffer with malloc and leaves it to the caller, even after the
    // stream is closed.
    std::free(buffer);
    return printed;
}

// Level, expiry, expired and history keep their defaults; a test that needs them sets them on the
// result.
HostState Target(std::string hostname, std::string family, std::optional<LastOutcome> last) {
    HostState host;
    host.hostname = std::move(hostname);
    host.family = std::move(family);
    host.last = std::move(last);
    host.address = "203.0.113.7";
    return host;
}

// The message is fixed and does not follow `time`: its 11:59:18 agrees with the age printed beside
// it just for kNoon - 42.
LastOutcome Outcome(std::int64_t time, const char* result, int interval) {
    return {time, result, "2027-01-05 11:59:18  同步成功", interval};
}

// The first line of the block (the verdict) and the exit value, per case.
TEST(PrintStatus, HealthyOnlyWhenTheLastUpdateWasDoneAndRecent) {
    struct Case {
        const char* name;
        std::optional<LastOutcome> last; // none: no outcome recorded
        std::string verdict;
        int value;
    };
    // The cases put the limit at three intervals or ten minutes, whichever is longer, with the
    // limit itself still healthy. An interval of 300 s gives 900 s, so 900 passes and 901 fails,
    // shown rounded down as 15 min. An interval of 60 s would give 180 s, so ten minutes applies:
    // 600 passes and 660 fails. A time slightly ahead of now (30 s) is tolerated, two hours is
    // not.
    const Case cases[] = {
        {"done 42 s ago", Outcome(kNoon - 42, "done", 300), "healthy", 0},
        {"failed just now", Outcome(kNoon - 42, "refused", 300),
         "unhealthy: the last update failed", 1},
        {"no answer", Outcome(kNoon - 42, "no-answer", 300), "unhealthy: the last update failed",
         1},
        {"three intervals ago", Outcome(kNoon - 900, "done", 300), "healthy", 0},
        {"a second beyond three intervals", Outcome(kNoon - 901, "done", 300),
         "unhealthy: no update for 15 min (expected every 5 min)", 1},
        {"35 min ago", Outcome(kNoon - 35 * 60, "done", 300),
         "unhealthy: no update for 35 min (expected every 5 min)", 1},
        {"short interval, 9 min ago: within the ten minutes", Outcome(kNoon - 540, "done", 60),
         "healthy", 0},
        {"short interval, ten minutes", Outcome(kNoon - 600, "done", 60), "healthy", 0},
        {"short interval, 11 min ago", Outcome(kNoon - 660, "done", 60),
         "unhealthy: no update for 11 min (expected every 60 s)", 1},
        {"long interval, 8 h ago", Outcome(kNoon - 8 * 3600, "done", 3 * 3600), "healthy", 0},
        {"three days ago", Outcome(kNoon - 3 * 86'400, "done", 300),
         "unhealthy: no update for 3 days (expected every 5 min)", 1},
        {"30 s in the future", Outcome(kNoon + 30, "done", 300), "healthy", 0},
        {"two hours in the future: the clock was set back", Outcome(kNoon + 7200, "done", 300),
         "unhealthy: the last update is dated 2 h from now (was the clock set back?)", 1},
        {"no outcome recorded", std::nullopt, "unhealthy: no update recorded yet", 1},
    };
    for (const Case& testCase : cases) {
        const Printed printed = Capture([&](std::FILE* out) {
            // The record is present in every case, so the last case covers a record without an
            // outcome, not a missing record.
            return PrintStatus({{"home.example.net", "any"}},
                               {Target("home.example.net", "any", testCase.last)}, kNoon, out);
        });
        EXPECT_EQ(printed.text.substr(0, printed.text.find('\n')),
                  "home.example.net: " + testCase.verdict)
            << testCase.name;
        EXPECT_EQ(printed.value, testCase.value) << testCase.name;
    }
}

TEST(PrintStatus, OneUnhealthyTargetMakesTheWholeUnhealthy) {
    const std::vector<HostState> state = {
        Target("home.example.net", "ipv4", Outcome(kNoon - 42, "done", 300)),
        Target("home.example.net", "ipv6", Outcome(kNoon - 42, "done", 300)),
        // Another family's record is not this target's.
        Target("office.example.net", "ipv4", Outcome(kNoon - 42, "done", 300)),
    };
    const auto status = [&](const Targets& targets) {
        return Capture([&](std::FILE* out) { return PrintStatus(targets, state, kNoon, out); });
    };
    // The second name differs from its record in case alone and must still match.
    EXPECT_EQ(status({{"home.example.net", "ipv4"}, {"HOME.example.net", "ipv6"}}).value, 0);
    // The office record is for ipv4 and the target asks for "any", so the healthy outcome must not
    // be borrowed.
    const Printed printed = status({{"home.example.net", "ipv4"}, {"office.example.net", "any"}});
    EXPECT_EQ(printed.value, 1);
    // Blocks are separated by an empty line, with none after the last. No time zone is set here
    // because the date shown is part of the message, not formatted from the time.
    EXPECT_EQ(printed.text, "home.example.net (IPv4): healthy\n"
                            "  last update  2027-01-05 11:59:18  同步成功 (done, 42 s ago)\n"
                            "  address      203.0.113.7\n"
                            "\n"
                            "office.example.net: unhealthy: no update recorded yet\n");
}

TEST(PrintStatus, WholeText) {
    const ScopedTimeZone zone(kZone);
    HostState home = Target("home.example.net", "any", Outcome(kNoon - 42, "done", 300));
    home.level = 2;
    home.expiry = "2027-12-31";
    // Adds the "changes" line with its count; the targets without history have no such line.
    home.history = {{kNoon - 86'400, "", "203.0.113.5"},
                    {kNoon - 42, "203.0.113.5", "203.0.113.7"}};
    // The service's texts, which could move a terminal's cursor, are shown as one line.
    HostState office = Target(
        "office.example.net", "ipv6",
        LastOutcome{kNoon - 2 * 3600, "http-error", "2027-01-05 10:00:00  HTTP\x1b[2J 503\n", 300});
    office.address = "2001:db8::1\r";
    office.expiry = "2026-12-31";
    office.expired = true;
    HostState fresh = Target("new.example.net", "any", std::nullopt);
    // A record with an empty address prints "(none yet)", while gone.example.net, which has no
    // record, gets no address line.
    fresh.address.clear();
    const Printed printed = Capture([&](std::FILE* out) {
        return PrintStatus({{"home.example.net", "any"},
                            {"office.example.net", "ipv6"},
                            {"new.example.net", "any"},
                            {"gone.example.net", "any"}},
                           {home, office, fresh}, kNoon, out);
    });
    EXPECT_EQ(printed.value, 1);
    // The escape character in the office message comes out as a space, and its final line feed
    // leaves just one space before the parenthesis. The carriage return ending the address becomes
    // the trailing space expected after it.
    EXPECT_EQ(printed.text,
              "home.example.net: healthy\n"
              "  last update  2027-01-05 11:59:18  同步成功 (done, 42 s ago)\n"
              "  address      203.0.113.7\n"
              "  level        2\n"
              "  expiry       2027-12-31\n"
              "  changes      2 recorded (morvexd --history)\n"
              "\n"
              "office.example.net (IPv6): unhealthy: the last update failed\n"
              "  last update  2027-01-05 10:00:00  HTTP [2J 503 (http-error, 2 h ago)\n"
              "  address      2001:db8::1 \n"
              "  expiry       2026-12-31 (expired)\n"
              "\n"
              "new.example.net: unhealthy: no update recorded yet\n"
              "  address      (none yet)\n"
              "\n"
              "gone.example.net: unhealthy: no update recorded yet\n");
}

// The records are deliberately out of time order: office comes third yet holds the oldest change.
// Both home records also have a change at exactly kNoon, which tests how ties are ordered.
std::vector<HostState> HistoryState() {
    HostState home4 = Target("home.example.net", "ipv4", std::nullopt);
    home4.history = {{kNoon - 7200, "", "203.0.113.5"}, {kNoon, "203.0.113.5", "203.0.113.7"}};
    HostState home6 = Target("home.example.net", "ipv6", std::nullopt);
    home6.history = {{kNoon - 3600, "", "2001:db8::5"}, {kNoon, "2001:db8::5", "2001:db8::7"}};
    HostState office = Target("office.example.net", "any", std::nullopt);
    office.history = {{kNoon - 86'400, "", "198.51.100.1"}};
    return {home4, home6, office, Target("quiet.example.net", "any", std::nullopt)};
}

TEST(PrintHistory, EveryChangeOldestFirstAcrossTargets) {
    const ScopedTimeZone zone(kZone);
    // An empty host name selects every target.
    const Printed printed =
        Capture([&](std::FILE* out) { return PrintHistory(HistoryState(), "", out); });
    EXPECT_EQ(printed.value, 0);
    // Changes are merged by time, not grouped by target; the two at noon keep the order of their
    // records, IPv4 first. An empty old address is printed as "(none)".
    EXPECT_EQ(printed.text,
              "2027-01-04 12:00:00  office.example.net  (none) -> 198.51.100.1\n"
              "2027-01-05 10:00:00  home.example.net (IPv4)  (none) -> 203.0.113.5\n"
              "2027-01-05 11:00:00  home.example.net (IPv6)  (none) -> 2001:db8::5\n"
              "2027-01-05 12:00:00  home.example.net (IPv4)  203.0.113.5 -> 203.0.113.7\n"
              "2027-01-05 12:00:00  home.example.net (IPv6)  2001:db8::5 -> 2001:db8::7\n");
}

TEST(PrintHistory, OneHostNameAloneInEachOfItsFamilies) {
    const ScopedTimeZone zone(kZone);
    // Names match regardless of case but only as a whole: "home.example" must not pick up
    // home.example.net. A host without changes and an unknown host both print nothing.
    const struct {
        const char* hostname;
        std::string text;
    } cases[] = {
        {"Office.Example.NET", "2027-01-04 12:00:00  office.example.net  (none) -> 198.51.100.1\n"},
        {"home.example.net",
         "2027-01-05 10:00:00  home.example.net (IPv4)  (none) -> 203.0.113.5\n"
         "2027-01-05 11:00:00  home.example.net (IPv6)  (none) -> 2001:db8::5\n"
         "2027-01-05 12:00:00  home.example.net (IPv4)  203.0.113.5 -> 203.0.113.7\n"
         "2027-01-05 12:00:00  home.example.net (IPv6)  2001:db8::5 -> 2001:db8::7\n"},
        {"quiet.example.net", ""},
        {"unknown.example.net", ""},
        {"home.example", ""},
    };
    for (const auto& [hostname, text] : cases) {
        const Printed printed =
            Capture([&](std::FILE* out) { return PrintHistory(HistoryState(), hostname, out); });
        // Finding nothing to print is not a failure, so the value is 0 for an unknown host as
        // well.
        EXPECT_EQ(printed.value, 0) << hostname;
        EXPECT_EQ(printed.text, text) << hostname;
    }
}

} // namespace
} // namespace morvex::testing
