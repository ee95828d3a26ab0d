/*
 * Checks the keeper that holds the configured targets in memory, records update outcomes and
 * account data for them, and saves them to a state file. The tests select targets, record, and
 * then compare three views: what the calls return, what the keeper lists, and what a separate
 * reader finds on disk. Messages go to a callback that collects them, so that silence can be
 * checked as well as wording. Restarts are imitated by ending one keeper and making another on the
 * same folder.
 */
#include "daemon/StateKeeper.h"

#include "TemporaryFolder.h"
#include "daemon/StateFile.h"

#include <gtest/gtest.h>

#include <syslog.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace morvex::testing {
namespace {

using daemon::AddressChange;
using daemon::HostState;
using daemon::LastOutcome;
using daemon::StateFile;
using daemon::StateKeeper;

using Targets = std::vector<std::pair<std::string, std::string>>;
using Said = std::vector<std::pair<int, std::string>>;

// A successful outcome in which only the time varies, so a test can tell by the time which record
// it is looking at.
LastOutcome Done(std::int64_t time) {
    return {time, "done", "2027-01-05 12:00:00  同步成功", 300};
}

// A keeper of the state in `folder` whose words are collected in `said`.
StateKeeper Keeper(const std::filesystem::path& folder, Said& said) {
    // The callback holds a reference to `said`, so the list must outlive the keeper; the tests
    // declare it first for that reason.
    return StateKeeper(folder.string(), [&said](int priority, const std::string& message) {
        said.emplace_back(priority, message);
    });
}

// Reads through a StateFile of its own, so it shows what is on disk and not what the keeper
// remembers. A file that loads with a warning fails the calling test.
std::vector<HostState> FileHolds(const std::filesystem::path& folder) {
    std::string warning;
    std::vector<HostState> hosts = StateFile(folder.string()).Load(warning);
    EXPECT_EQ(warning, "");
    return hosts;
}

TEST(StateKeeper, EachChangeOfAddressIsRecordedOnce) {
    const TemporaryFolder temporary;
    Said said;
    StateKeeper keeper = Keeper(temporary.Path(), said);
    // Targets are pairs of host name and address family. Selected but never updated, a target has
    // no last address yet.
    keeper.Select({{"home.example.net", "any"}});
    EXPECT_EQ(keeper.LastAddress("home.example.net", "any"), std::nullopt);

    EXPECT_EQ(keeper.RecordUpdate("home.example.net", "any", Done(100), "203.0.113.7"),
              (AddressChange{100, "", "203.0.113.7"}));
    // The same address again is no change, so nothing is returned and the history stays as it is.
    EXPECT_EQ(keeper.RecordUpdate("home.example.net", "any", Done(200), "203.0.113.7"),
              std::nullopt);
    const LastOutcome refused{300, "refused", "2027-01-05 12:05:00  被拒绝", 300};
    EXPECT_EQ(keeper.RecordUpdate("home.example.net", "any", refused, ""), std::nullopt);
    EXPECT_EQ(keeper.LastAddress("home.example.net", "any"), "203.0.113.7");
    EXPECT_EQ(keeper.RecordUpdate("home.example.net", "any", Done(400), "203.0.113.9"),
              (AddressChange{400, "203.0.113.7", "203.0.113.9"}));

    const std::vector<HostState> targets = keeper.Targets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].last, Done(400));
    EXPECT_EQ(targets[0].address, "203.0.113.9");
    EXPECT_EQ(targets[0].history,
              (std::vector<AddressChange>{{100, "", "203.0.113.7"},
                                          {400, "203.0.113.7", "203.0.113.9"}}));
    // Each outcome is on disk at once, the refused one too: the health check reads it.
    EXPECT_EQ(FileHolds(temporary.Path()), targets);
    // A refusal alone changes no address, yet it has to be saved: a keeper that wrote only on a
    // change of address would leave the outcome of time 400 in the file.
    keeper.RecordUpdate("home.example.net", "any", refused, "");
    EXPECT_EQ(FileHolds(temporary.Path())[0].last, refused);
    EXPECT_EQ(said, Said{});
}

TEST(StateKeeper, FamiliesAreTargetsOfTheirOwnAndHostNamesIgnoreCase) {
    const TemporaryFolder temporary;
    Said said;
    StateKeeper keeper = Keeper(temporary.Path(), said);
    keeper.Select({{"home.example.net", "ipv4"}, {"home.example.net", "ipv6"}});
    keeper.RecordUpdate("home.example.net", "ipv4", Done(100), "203.0.113.7");
    // Another spelling of the configured name finds the same target; it does not add a third.
    keeper.RecordUpdate("HOME.Example.NET", "ipv6", Done(100), "2001:db8::7");
    EXPECT_EQ(keeper.LastAddress("Home.example.net", "ipv4"), "203.0.113.7");
    EXPECT_EQ(keeper.LastAddress("home.example.net", "ipv6"), "2001:db8::7");
    // \"any\" is a family of its own here and does not stand for either of the other two.
    EXPECT_EQ(keeper.LastAddress("home.example.net", "any"), std::nullopt);
    ASSERT_EQ(keeper.Targets().size(), 2u);
    // The configured spelling is kept, not the one used in the last update.
    EXPECT_EQ(keeper.Targets()[1].hostname, "home.example.net");
}

TEST(StateKeeper, HistoryKeepsTheNewestThousand) {
    const TemporaryFolder temporary;
    Said said;
    StateKeeper keeper = Keeper(temporary.Path(), said);
    keeper.Select({{"home.example.net", "any"}});
    for (int i = 0; i < 1005; ++i) {
        keeper.RecordUpdate("home.example.net", "any", Done(i), "10.0.0." + std::to_string(i));
    }
    const std::vector<AddressChange> history = keeper.Targets()[0].history;
    ASSERT_EQ(history.size(), daemon::kHistoryKept);
    EXPECT_EQ(history.front(), (AddressChange{5, "10.0.0.4", "10.0.0.5"}));
    EXPECT_EQ(history.back(), (AddressChange{1004, "10.0.0.1003", "10.0.0.1004"}));
    // And a full history is one the file takes back.
    EXPECT_EQ(FileHolds(temporary.Path())[0].history, history);
}

TEST(StateKeeper, StateOutlivesTheProcessAndTargetsNoLongerConfiguredKeepTheirs) {
    const TemporaryFolder temporary;
    Said said;
    {
        // The block ends the keeper, as the end of the process would; what the next one knows can
        // come only from the file.
        StateKeeper keeper = Keeper(temporary.Path(), said);
        keeper.Select({{"home.example.net", "any"}, {"office.example.net", "any"}});
        keeper.RecordUpdate("home.example.net", "any", Done(100), "203.0.113.7");
        keeper.RecordUpdate("office.example.net", "any", Done(100), "198.51.100.1");
        keeper.RecordAccount(2, "2027-12-31", false);
    }
    {
        // Restarted with office commented out, and home spelt otherwise.
        StateKeeper keeper = Keeper(temporary.Path(), said);
        keeper.Select({{"Home.Example.net", "any"}});
        EXPECT_EQ(keeper.LastAddress("home.example.net", "any"), "203.0.113.7");
        // The address was read back from the file, so the first update after a restart is not
        // taken for a change.
        EXPECT_EQ(keeper.RecordUpdate("home.example.net", "any", Done(200), "203.0.113.7"),
                  std::nullopt);
        keeper.RecordAccount(3, "2028-12-31", false);
        // Only the configured target is listed, though the file goes on holding both. Its name now
        // has the new spelling, with the history found under the old one.
        const std::vector<HostState> targets = keeper.Targets();
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets[0].hostname, "Home.Example.net");
        EXPECT_EQ(targets[0].history.size(), 1u);
        EXPECT_EQ(targets[0].level, 3);
    }
    const std::vector<HostState> file = FileHolds(temporary.Path());
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[1].hostname, "office.example.net");
    // The second keeper saved twice without office being selected, and office's entry came through
    // both saves unchanged.
    EXPECT_EQ(file[1].history, (std::vector<AddressChange>{{100, "", "198.51.100.1"}}));
    // The account of a target no longer configured is the one it last had.
    EXPECT_EQ(file[1].level, 2);
    {
        // Configured again: its history is back.
        StateKeeper keeper = Keeper(temporary.Path(), said);
        keeper.Select({{"office.example.net", "any"}});
        EXPECT_EQ(keeper.Targets()[0].history.size(), 1u);
        EXPECT_EQ(keeper.LastAddress("office.example.net", "any"), "198.51.100.1");
    }
    EXPECT_EQ(said, Said{});
}

TEST(StateKeeper, AFailingSaveIsSaidOnceAndItsRecoveryOnce) {
    const TemporaryFolder temporary;
    const std::filesystem::path folder = temporary.Path() / "state";
    Said said;
    StateKeeper keeper = Keeper(folder, said);
    keeper.Select({{"home.example.net", "any"}});
    // A file where the folder should be: nothing can be saved in it.
    std::ofstream(folder) << "in the way";
    // Three updates and the account record below each meet the failing save, but one warning is
    // expected: the keeper has to remember that it has already spoken.
    for (int i = 0; i < 3; ++i) {
        keeper.RecordUpdate("home.example.net", "any", Done(i), "10.0.0." + std::to_string(i));
    }
    keeper.RecordAccount(2, "", false);
    EXPECT_EQ(said, (Said{{LOG_WARNING, folder.string() +
                                            "/state.json: cannot be saved: creating a temporary "
                                            "file: Not a directory; no history is kept across a "
                                            "restart until it can be (tried again at each "
                                            "update)"}}));
    said.clear();

    // With the file out of the way the folder can be made. The first update after this saves and
    // says so; the second saves in silence.
    std::filesystem::remove(folder);
    keeper.RecordUpdate("home.example.net", "any", Done(10), "10.0.0.10");
    keeper.RecordUpdate("home.example.net", "any", Done(11), "10.0.0.11");
    EXPECT_EQ(said,
              (Said{{LOG_NOTICE, "state saved again to " + folder.string() + "/state.json"}}));
    // What was recorded meanwhile was kept.
    EXPECT_EQ(FileHolds(folder)[0].history.size(), 5u);
}

TEST(StateKeeper, ADamagedFileIsSaidOnceAndKeptAside) {
    const TemporaryFolder temporary;
    const std::string path = (temporary.Path() / "state.json").string();
    // Thirteen bytes that stop in the middle of an object, so the parser fails at byte 14, where
    // the text ends.
    std::ofstream(path) << "{\"version\":1,";
    Said said;
    StateKeeper keeper = Keeper(temporary.Path(), said);
    keeper.Select({{"home.example.net", "any"}});
    EXPECT_EQ(keeper.LastAddress("home.example.net", "any"), std::nullopt);
    // Two updates, to show that the damaged file is put aside once and that the second save does
    // not warn again or replace the copy.
    keeper.RecordUpdate("home.example.net", "any", Done(1), "10.0.0.1");
    keeper.RecordUpdate("home.example.net", "any", Done(2), "10.0.0.2");
    EXPECT_EQ(said, (Said{{LOG_WARNING, path + ": not JSON (at byte 14); kept as " + path +
                                            ".damaged, starting with no state"}}));
    std::ifstream aside(path + ".damaged");
    // The copy has the damaged bytes exactly as they were, so they can still be looked at by hand.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "{\"version\":1,");
    EXPECT_EQ(FileHolds(temporary.Path())[0].history.size(), 2u);
}

TEST(StateKeeper, WithoutAFolderNothingIsWrittenAndNothingSaid) {
    const TemporaryFolder temporary;
    const std::filesystem::path before = std::filesystem::current_path();
    // The test moves into the temporary folder, so that a file written under a relative path by
    // mistake would land there and be found by the check for emptiness.
    std::filesystem::current_path(temporary.Path());
    Said said;
    {
        StateKeeper keeper("", [&said](int priority, const std::string& message) {
            said.emplace_back(priority, message);
        });
        keeper.Select({{"home.example.net", "any"}});
        // Recording works in memory as usual: the change is returned and the address is
        // remembered, though nothing is saved.
        EXPECT_EQ(keeper.RecordUpdate("home.example.net", "any", Done(1), "10.0.0.1"),
                  (AddressChange{1, "", "10.0.0.1"}));
        keeper.RecordAccount(1, "", false);
        EXPECT_EQ(keeper.LastAddress("home.example.net", "any"), "10.0.0.1");
    }
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
    EXPECT_EQ(said, Said{});
}

// The update of each target runs on a thread of its own, the account query on another.
TEST(StateKeeper, TargetsRecordedFromThreadsOfTheirOwnAllReachTheFile) {
    const TemporaryFolder temporary;
    Said said;
    StateKeeper keeper = Keeper(temporary.Path(), said);
    keeper.Select({{"home.example.net", "ipv4"}, {"home.example.net", "ipv6"}});
    // Within a thread the addresses come in order and differ from each other, so each of the 100
    // updates is a change, whatever the other threads do between them. The reads are there to run
    // against the writes.
    const auto updates = [&keeper](const std::string& family) {
        for (int i = 0; i < 100; ++i) {
            keeper.RecordUpdate("home.example.net", family, Done(i), family + std::to_string(i));
            keeper.LastAddress("home.example.net", family);
        }
    };
    std::thread ipv4(updates, "ipv4");
    std::thread ipv6(updates, "ipv6");
    std::thread account([&keeper] {
        for (int i = 0; i < 100; ++i) {
            // The levels rise from 0 to 99, so 99 must be left at the end for both targets.
            keeper.RecordAccount(i, "", false);
            keeper.Targets();
        }
    });
    // All three have to end before the file is compared; until then it may still be written.
    ipv4.join();
    ipv6.join();
    account.join();
    const std::vector<HostState> file = FileHolds(temporary.Path());
    ASSERT_EQ(file.size(), 2u);
    // Holds only if the last save contains what every thread recorded. A save that put an older
    // copy over a newer one would show here as a missing change or a lower level.
    EXPECT_EQ(file, keeper.Targets());
    EXPECT_EQ(file[0].history.size(), 100u);
    EXPECT_EQ(file[1].history.size(), 100u);
    EXPECT_EQ(file[1].level, 99);
    EXPECT_EQ(said, Said{});
}

TEST(StateKeeper, TheAccountIsEveryConfiguredTargets) {
    const TemporaryFolder temporary;
    Said said;
    StateKeeper keeper = Keeper(temporary.Path(), said);
    keeper.Select({{"home.example.net", "ipv4"}, {"home.example.net", "ipv6"}});
    // The account is given without naming a target, and both selected ones take it.
    keeper.RecordAccount(2, "2027-01-01", true);
    for (const HostState& target : keeper.Targets()) {
        EXPECT_EQ(target.level, 2);
        EXPECT_EQ(target.expiry, "2027-01-01");
        EXPECT_TRUE(target.expired);
    }
    // An unknown level replaces the known 2 and does not leave it standing, and this is saved like
    // any other record.
    keeper.RecordAccount(std::nullopt, "", false);
    EXPECT_EQ(FileHolds(temporary.Path())[0].level, std::nullopt);
}

} // namespace
} // namespace morvex::testing
