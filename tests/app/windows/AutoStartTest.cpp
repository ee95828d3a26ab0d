// The Run values "morvex": the machine-wide one that every set-up writes, which only an
// administrator may (Wine runs its prefix as one; a limited access list on the key shows a copy
// run as the user), and the user's own, which names this executable only when the machine-wide
// one does not already start a copy that is there.
#include "HelperProcess.h"
#include "RegistryTestSupport.h"
#include "TemporaryFolder.h"
#include "common/windows/WideText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace morvex::testing {
namespace {

const std::wstring kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kMissingCopy = "\"C:\\Program Files\\morvex-gone\\morvex.exe\"";

class AutoStart : public ::testing::Test {
protected:
    AutoStart() { CopyHelperTo(m_program); }

    // Runs the registration in `program` and gives the debug lines it wrote.
    static std::string Register(const std::filesystem::path& program) {
        const ProcessResult run = RunHelper(program, {"autostart"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    }

    static StoredValue Machine() { return ReadStoredValue(HKEY_LOCAL_MACHINE, kRunKey, L"morvex"); }
    static StoredValue User() { return ReadStoredValue(HKEY_CURRENT_USER, kRunKey, L"morvex"); }

    // The command that starts the program: its path in quotes.
    std::string Command() const { return "\"" + WideToUtf8(m_program.native()) + "\""; }

    // The values as they were come back at the end.
    const SavedValue m_machine{HKEY_LOCAL_MACHINE, kRunKey, L"morvex"};
    const SavedValue m_user{HKEY_CURRENT_USER, kRunKey, L"morvex"};
    const TemporaryFolder m_folder;
    const std::filesystem::path m_program =
        m_folder.Path() / L"dir with blank" / L"morvex copy.exe";
};

// Run as an administrator: the machine-wide value starts this executable, rewritten at every
// set-up, and the user's goes, so that logon starts one copy.
TEST_F(AutoStart, MachineWideValueStartsItAndTheUsersGoes) {
    SetStoredText(HKEY_LOCAL_MACHINE, kRunKey, L"morvex", kMissingCopy);
    SetStoredText(HKEY_CURRENT_USER, kRunKey, L"morvex", Command());

    EXPECT_EQ(Register(m_program), "RegSetValueExA  ok\n");
    EXPECT_EQ(Machine().type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(Machine().Text(), Command());
    EXPECT_FALSE(User().found);
}

struct UserCase {
    const char* what;
    // The machine-wide value before, made from the program's path; none when it returns nothing.
    std::optional<std::pair<DWORD, std::string>> (*machine)(const std::filesystem::path& program);
    bool userStartsIt;
};

void PrintTo(const UserCase& user, std::ostream* out) {
    *out << user.what;
}

class AutoStartAsUser : public AutoStart, public ::testing::WithParamInterface<UserCase> {};

// Run as the user: the machine-wide value cannot be written (and says so on the debug channel);
// the user's value starts this executable unless the machine-wide one already starts a copy that
// is there (this one or another). Logon never starts two.
TEST_P(AutoStartAsUser, UsersValueStartsItUnlessTheMachineWideOneStartsACopy) {
    const auto machine = GetParam().machine(m_program);
    if (machine) {
        SetStoredText(HKEY_LOCAL_MACHINE, kRunKey, L"morvex", machine->second, machine->first);
    } else {
        DeleteStoredValue(HKEY_LOCAL_MACHINE, kRunKey, L"morvex");
    }
    // An older copy's value, to be replaced or removed.
    SetStoredText(HKEY_CURRENT_USER, kRunKey, L"morvex", "C:\\old\\morvex.exe");
    SetEnvironmentVariableW(L"MORVEX_TEST_FOLDER", m_folder.Path().c_str());
    const StoredValue machineBefore = Machine();

    {
        const LimitedKey asUser(HKEY_LOCAL_MACHINE, kRunKey, KeyAccess::ReadOnly);
        EXPECT_EQ(Register(m_program),
                  "RegOpenKeyEx Failed " + std::to_string(ERROR_ACCESS_DENIED) + "\n");
    }
    SetEnvironmentVariableW(L"MORVEX_TEST_FOLDER", nullptr);

    EXPECT_EQ(Machine().found, machineBefore.found);
    EXPECT_EQ(Machine().data, machineBefore.data);
    if (GetParam().userStartsIt) {
        EXPECT_EQ(User().type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(User().Text(), Command());
    } else {
        EXPECT_FALSE(User().found) << User().Text();
    }
}

std::string Upper(const std::filesystem::path& path) {
    std::wstring upper = path.native();
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    return WideToUtf8(upper);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoStartAsUser,
    ::testing::Values(
        UserCase{"NoMachineWideValue",
                 [](const std::filesystem::path&) -> std::optional<std::pair<DWORD, std::string>> {
                     return std::nullopt;
                 },
                 true},
        // An installed copy, run with the same settings: it starts at logon, and this one would
        // only find it there.
        UserCase{"MachineWideValueStartsAnotherCopy",
                 [](const std::filesystem::path& program)
                     -> std::optional<std::pair<DWORD, std::string>> {
                     const std::filesystem::path other = program.parent_path() / L"installed.exe";
                     std::filesystem::copy_file(program, other,
                                                std::filesystem::copy_options::overwrite_existing);
                     return std::pair<DWORD, std::string>{REG_SZ,
                                                          "\"" + WideToUtf8(other.native()) + "\""};
                 },
                 false},
        // A value left by a copy that has gone starts nothing.
        UserCase{"MachineWideValueNamesACopyThatIsGone",
                 [](const std::filesystem::path&) -> std::optional<std::pair<DWORD, std::string>> {
                     return std::pair<DWORD, std::string>{REG_SZ, kMissingCopy};
                 },
                 true},
        UserCase{"MachineWideValueStartsItQuoted",
                 [](const std::filesystem::path& program)
                     -> std::optional<std::pair<DWORD, std::string>> {
                     return std::pair<DWORD, std::string>{
                         REG_SZ, "\"" + WideToUtf8(program.native()) + "\""};
                 },
                 false},
        // As an older set-up wrote it, and Windows compares paths: without regard to case.
        UserCase{"MachineWideValueStartsItUnquotedInOtherLetters",
                 [](const std::filesystem::path& program)
                     -> std::optional<std::pair<DWORD, std::string>> {
                     return std::pair<DWORD, std::string>{REG_SZ, Upper(program)};
                 },
                 false},
        UserCase{"MachineWideValueStartsItThroughAVariable",
                 [](const std::filesystem::path&) -> std::optional<std::pair<DWORD, std::string>> {
                     return std::pair<DWORD, std::string>{
                         REG_EXPAND_SZ,
                         "\"%MORVEX_TEST_FOLDER%\\dir with blank\\morvex copy.exe\""};
                 },
                 false},
        UserCase{"MachineWideValueIsNoText",
                 [](const std::filesystem::path&) -> std::optional<std::pair<DWORD, std::string>> {
                     return std::pair<DWORD, std::string>{REG_MULTI_SZ, "x"};
                 },
                 true}),
    [](const ::testing::TestParamInfo<UserCase>& info) { return std::string(info.param.what); });

// The user's value is written afresh at every set-up: one the user removed comes back.
TEST_F(AutoStart, UsersValueIsWrittenAtEverySetUp) {
    DeleteStoredValue(HKEY_LOCAL_MACHINE, kRunKey, L"morvex");
    const LimitedKey asUser(HKEY_LOCAL_MACHINE, kRunKey, KeyAccess::ReadOnly);
    Register(m_program);
    EXPECT_EQ(User().Text(), Command());
    DeleteStoredValue(HKEY_CURRENT_USER, kRunKey, L"morvex");
    Register(m_program);
    EXPECT_EQ(User().Text(), Command());
}

// A user's Run key that cannot be written is told of on the debug channel, after the machine-wide
// value's own line, and nothing else changes.
TEST_F(AutoStart, UsersKeyThatCannotBeWrittenIsReported) {
    DeleteStoredValue(HKEY_LOCAL_MACHINE, kRunKey, L"morvex");
    SetStoredText(HKEY_CURRENT_USER, kRunKey, L"morvex", kMissingCopy);
    {
        const LimitedKey asUser(HKEY_LOCAL_MACHINE, kRunKey, KeyAccess::ReadOnly);
        const LimitedKey usersKey(HKEY_CURRENT_USER, kRunKey, KeyAccess::ReadOnly);
        const std::string denied = std::to_string(ERROR_ACCESS_DENIED);
        EXPECT_EQ(Register(m_program), "RegOpenKeyEx Failed " + denied +
                                           "\nHKCU Run RegCreateKeyExW Failed " + denied + "\n");
    }
    EXPECT_FALSE(Machine().found);
    EXPECT_EQ(User().Text(), kMissingCopy);
}

} // namespace
} // namespace morvex::testing
