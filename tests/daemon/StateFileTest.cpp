/*
 * Checks how a list of host states is written to state.json and read back, against real files in a
 * temporary folder made for each test. Most of the work is on the failing paths: a load that
 * cannot use what it finds must give an empty list and one exact warning, and a save that fails
 * must give one exact error, keep what was there and leave no temporary file. The messages are
 * compared word for word, so a change of wording in the state file's code has to be made here too.
 * The tests share helpers but no state.
 */
#include "daemon/StateFile.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace morvex::testing {
namespace {

using daemon::AddressChange;
using daemon::HostState;
using daemon::LastOutcome;
using daemon::StateFile;

// Binary mode keeps the bytes as given. The stream closes at the end of the statement, so the text
// is on disk when this returns.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The folder's entries other than state.json: a temporary file left behind shows here.
std::vector<std::string> OtherEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() != "state.json") {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

// The two differ on purpose: the first fills the optional fields and has text beyond ASCII, the
// second leaves address, level, expiry and history at their defaults and has a time before 1970
// and an expired account. A field lost or mixed up in saving then shows in the comparison.
std::vector<HostState> TwoTargets() {
    HostState home;
    home.hostname = "home.example.net";
    home.family = "any";
    home.last = LastOutcome{1'798'372'800, "done", "2027-01-05 12:00:00  同步成功", 300};
    home.address = "203.0.113.9";
    home.level = 2;
    home.expiry = "2027-12-31";
    home.history = {{1'798'000'000, "", "203.0.113.7"},
                    {1'798'372'800, "203.0.113.7", "203.0.113.9"}};
    HostState office;
    office.hostname = "office.example.net";
    office.family = "ipv6";
    office.last = LastOutcome{-5, "no-answer", "", 0};
    office.expired = true;
    return {home, office};
}

TEST(StateFile, WhatIsSavedLoadsTheSame) {
    const TemporaryFolder temporary;
    // This folder does not exist yet, so Save has to make it; that is what allows its mode to be
    // checked below.
    const StateFile file((temporary.Path() / "state").string());
    std::string error;
    ASSERT_TRUE(file.Save(TwoTargets(), error)) << error;
    std::string warning;
    EXPECT_EQ(file.Load(warning), TwoTargets());
    EXPECT_EQ(warning, "");

    // Made as the state's own: the folder and the file for its owner alone, no temporary left.
    struct stat status {};
    ASSERT_EQ(stat((temporary.Path() / "state").c_str(), &status), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions with setuid, setgid
    // and sticky, so none of those may be set either.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(stat(file.Path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(OtherEntries(temporary.Path() / "state"), std::vector<std::string>{});

    // Saving again replaces the whole state.
    ASSERT_TRUE(file.Save({TwoTargets()[1]}, error)) << error;
    // The first target is gone: Save writes the list it is given and merges nothing from the old
    // file.
    EXPECT_EQ(file.Load(warning), std::vector<HostState>{TwoTargets()[1]});
}

TEST(StateFile, TextThatIsNotUtf8IsSavedWithReplacements) {
    const TemporaryFolder temporary;
    const StateFile file(temporary.Path().string());
    std::vector<HostState> hosts = TwoTargets();
    // The bytes 0xFF and 0xFE occur nowhere in UTF-8. Each one becomes a U+FFFD of its own, the
    // bytes EF BF BD, so two bad bytes give two replacements and the text around them stays. The
    // space after each escape ends it; a following \"e\" would be read as another hex digit.
    hosts[0].last->line = "2027-01-05 12:00:00  bad \xff\xfe end";
    std::string error;
    ASSERT_TRUE(file.Save(hosts, error)) << error;
    std::string warning;
    const std::vector<HostState> loaded = file.Load(warning);
    ASSERT_EQ(loaded.size(), 2u) << warning;
    EXPECT_EQ(loaded[0].last->line, "2027-01-05 12:00:00  bad \xEF\xBF\xBD\xEF\xBF\xBD end");
}

TEST(StateFile, NoFileOrNoFolderIsAnEmptyStateWithoutWarning) {
    const TemporaryFolder temporary;
    for (const auto& folder : {temporary.Path(), temporary.Path() / "not-made"}) {
        // Filled beforehand to prove that Load clears the warning when it has nothing to say.
        std::string warning = "left from before";
        EXPECT_EQ(StateFile(folder.string()).Load(warning), std::vector<HostState>{});
        EXPECT_EQ(warning, "") << folder;
    }
}

// Whatever stands in the file's place that is not a state: nothing of it is used, and one line
// says where and what.
TEST(StateFile, WhatCannotBeUsedIsAnEmptyStateAndOneWarning) {
    // The smallest state the table builds on. It has no \"last\" and no \"level\", and the check
    // at the end of the test shows that it loads without them.
    const std::string good =
        R"({"version":1,"targets":[{"hostname":"h.example","family":"any","address":"",)"
        R"("expiry":"","expired":false,"history":[]}]})";
    // `good` with the target's `key` set to `json`.
    const auto with = [&](const std::string& key, const std::string& json) {
        // The target is left without its closing brace so that one more member can be added. For a
        // key already there the object then has it twice, as in \"hostname\":\"h.example\" and
        // later \"hostname\":7, and the cases count on the later one being used.
        const std::string target = R"({"hostname":"h.example","family":"any","address":"",)"
                                   R"("expiry":"","expired":false,"history":[])";
        return R"({"version":1,"targets":[)" + target + ",\"" + key + "\":" + json + "}]}";
    };
    std::string longHistory = "[";
    // The bound is inclusive to get one change too many: with 1000 kept, i runs from 0 to 1000 and
    // makes 1001 entries.
    for (std::size_t i = 0; i <= daemon::kHistoryKept; ++i) {
        longHistory += std::string(i == 0 ? "" : ",") + R"({"time":1,"previous":"","address":"a)" +
                       std::to_string(i) + "\"}";
    }
    longHistory += "]";

    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& path)> make;
        std::string warning; // after "PATH: "
    };
    // The content is captured by value, since the function made here is called long after the
    // argument is gone.
    const auto text = [](std::string content) {
        return [content](const std::filesystem::path& path) { WriteText(path, content); };
    };
    // Byte positions count from 1. \"this\" fails at byte 2, because a \"t\" could still begin
    // \"true\"; a text cut short fails one past its last byte. The numbers out of range sit just
    // beyond their type: 2147483648 is the largest 32-bit int plus one. The oversized text is
    // `good` followed by 4194304 spaces, still valid JSON, so its size alone is what refuses it. A
    // FIFO has no writer here, so a Load that waited for one would hang the test.
    const Case cases[] = {
        {"not JSON", text("this is not a state\n"), "not JSON (at byte 2)"},
        {"empty", text(""), "not JSON (at byte 1)"},
        {"cut short", text(good.substr(0, good.size() / 2)),
         "not JSON (at byte " + std::to_string(good.size() / 2 + 1) + ")"},
        {"an array", text("[]"), "not a state: not a JSON object"},
        {"another version", text(R"({"version":2,"targets":[]})"), "not a state of version 1"},
        {"no version", text(R"({"targets":[]})"), "the state has no \"version\""},
        {"targets not an array", text(R"({"version":1,"targets":{}})"),
         "the state's \"targets\" is not an array"},
        {"a target not an object", text(R"({"version":1,"targets":[7]})"),
         "target 1 is not an object"},
        {"host name a number", text(with("hostname", "7")),
         "target 1's \"hostname\" is not a string"},
        {"host name empty", text(with("hostname", "\"\"")), "target 1's \"hostname\" is empty"},
        {"unknown family", text(with("family", "\"ipx\"")),
         "target 1's \"family\" is not any, ipv4 or ipv6"},
        {"level not whole", text(with("level", "1.5")), "target 1's \"level\" is not an integer"},
        {"level beyond int", text(with("level", "2147483648")),
         "target 1's \"level\" is out of range"},
        {"expired a word", text(with("expired", "\"yes\"")),
         "target 1's \"expired\" is not true or false"},
        {"last time a string",
         text(with("last", R"({"time":"1","result":"done","line":"","interval":300})")),
         "target 1's \"last\"'s \"time\" is not an integer"},
        {"last time beyond 64 bits",
         text(with("last",
                   R"({"time":18446744073709551615,"result":"done","line":"","interval":300})")),
         "target 1's \"last\"'s \"time\" is out of range"},
        {"negative interval",
         text(with("last", R"({"time":1,"result":"done","line":"","interval":-1})")),
         "target 1's \"last\"'s \"interval\" is out of range"},
        {"no result", text(with("last", R"({"time":1,"line":"","interval":300})")),
         "target 1's \"last\" has no \"result\""},
        {"history not an array", text(with("history", "{}")),
         "target 1's \"history\" is not an array"},
        {"a change without its address", text(with("history", R"([{"time":1,"previous":""}])")),
         "target 1's change 1 has no \"address\""},
        {"history beyond the cap", text(with("history", longHistory)),
         "target 1's \"history\" holds more than 1000 changes"},
        {"too large", text(good + std::string(4 * 1024 * 1024, ' ')),
         "larger than 4194304 bytes; not a state this program wrote"},
        {"a FIFO", [](const auto& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "not a regular file"},
        {"a folder", [](const auto& path) { std::filesystem::create_directory(path); },
         "not a regular file"},
        {"a symbolic link to a good state",
         [&](const auto& path) {
             // The link leads to a usable state, so the refusal can come only from its being a
             // link.
             WriteText(path.string() + ".real", good);
             std::filesystem::create_symlink(path.string() + ".real", path);
         },
         "a symbolic link, not the state file"},
    };
    for (const Case& testCase : cases) {
        // A new folder for each case, so nothing made for one, such as the FIFO or the link's
        // target, is met by the next.
        const TemporaryFolder temporary;
        const StateFile file(temporary.Path().string());
        testCase.make(file.Path());
        std::string warning;
        EXPECT_EQ(file.Load(warning), std::vector<HostState>{}) << testCase.name;
        EXPECT_EQ(warning, file.Path() + ": " + testCase.warning) << testCase.name;
    }
    // The table's fixture itself is a state.
    const TemporaryFolder temporary;
    const StateFile file(temporary.Path().string());
    WriteText(file.Path(), good);
    std::string warning;
    // As `good` loads without a warning, the cases derived from it fail for what they add or cut.
    EXPECT_EQ(file.Load(warning).size(), 1u);
    EXPECT_EQ(warning, "");
}

// Runs as a user who may not write into `folder` (which is made read-only) until it ends: as root,
// which writes anywhere, by taking on the user nobody's rights.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::filesystem::path& folder) : m_folder(folder) {
        // Done before the change of user, since only the owner or root may change a folder's mode.
        chmod(m_folder.c_str(), 0555);
        if (geteuid() == 0) {
            // Root is not held back by mode bits, so the rights have to go. Only the effective
            // user changes; the real one stays root, which lets the destructor return to it. The
            // flag is set only if the switch worked.
            m_wasRoot = seteuid(65534) == 0;
        }
    }
    ~ReadOnlyFolder() {
        // Root's rights come back first: without them the chmod below would be refused on a folder
        // that root owns.
        if (m_wasRoot) {
            EXPECT_EQ(seteuid(0), 0);
        }
        chmod(m_folder.c_str(), 0700);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::filesystem::path m_folder;
    bool m_wasRoot = false;
};

TEST(StateFile, SaveThatFailsSaysWhereAndWhyAndLeavesTheOldFile) {
    const TemporaryFolder temporary;
    const StateFile file(temporary.Path().string());
    std::string error;
    ASSERT_TRUE(file.Save(TwoTargets(), error)) << error;
    const std::string before = ReadText(file.Path());
    {
        // The inner block ends this before the checks below, which need the usual rights again:
        // the file is readable by its owner alone.
        const ReadOnlyFolder readOnly(temporary.Path());
        EXPECT_FALSE(file.Save({}, error));
    }
    EXPECT_EQ(error,
              file.Path() + ": cannot be saved: creating a temporary file: Permission denied");
    EXPECT_EQ(ReadText(file.Path()), before);
    EXPECT_EQ(OtherEntries(temporary.Path()), std::vector<std::string>{});
}

TEST(StateFile, SaveThatFailsAfterWritingRemovesItsTemporaryFile) {
    // A folder in the file's place, which the rename cannot replace.
    const TemporaryFolder temporary;
    const StateFile file(temporary.Path().string());
    // An entry inside makes the folder one that must survive. The temporary file is already
    // written when the rename fails, so this covers the clean-up that the read-only folder above
    // does not reach.
    std::filesystem::create_directories(temporary.Path() / "state.json" / "kept");
    std::string error;
    EXPECT_FALSE(file.Save(TwoTargets(), error));
    EXPECT_EQ(error, file.Path() + ": cannot be saved: renaming: Is a directory");
    EXPECT_TRUE(std::filesystem::exists(temporary.Path() / "state.json" / "kept"));
    EXPECT_EQ(OtherEntries(temporary.Path()), std::vector<std::string>{});
}

// Load would refuse a state beyond its bound, and so lose every target's history: it is not saved.
TEST(StateFile, AStateTooLargeToLoadIsNotSaved) {
    const TemporaryFolder temporary;
    const StateFile file(temporary.Path().string());
    std::string error;
    ASSERT_TRUE(file.Save(TwoTargets(), error)) << error;
    std::vector<HostState> large = TwoTargets();
    // The number of changes is at the cap, so the size alone is too much: 1000 addresses of 4200
    // characters make 4200000 bytes, over the bound of 4194304 before any other text is counted.
    large[1].history.assign(daemon::kHistoryKept, AddressChange{1, "", std::string(4200, 'a')});
    EXPECT_FALSE(file.Save(large, error));
    EXPECT_EQ(error,
              file.Path() + ": cannot be saved: the state would be larger than 4194304 bytes");
    std::string warning;
    // The refused save has not touched the file: the first state still loads whole.
    EXPECT_EQ(file.Load(warning), TwoTargets());
    EXPECT_EQ(OtherEntries(temporary.Path()), std::vector<std::string>{});
}

TEST(StateFile, SaveMakesOneFolderLevelOnly) {
    const TemporaryFolder temporary;
    const StateFile file((temporary.Path() / "missing" / "state").string());
    std::string error;
    EXPECT_FALSE(file.Save(TwoTargets(), error));
    // The message names the folder and not state.json, since making the folder is the step that
    // failed. The first test shows the other side, where the parent exists and the last level is
    // made.
    EXPECT_EQ(error, (temporary.Path() / "missing" / "state").string() +
                         ": cannot be made: No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(temporary.Path() / "missing"));
}

} // namespace
} // namespace morvex::testing
