#include "AppTestSupport.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QThread>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace morvex::testing {
namespace {

namespace fs = std::filesystem;

class AutoStart : public ::testing::Test {
public:
    AutoStart() {
        m_environment.insert("HOME", ToQString(m_home));
        m_environment.insert("XDG_CONFIG_HOME", ToQString(m_config));
    }

    // Runs the registration in `program` and gives the debug lines it wrote.
    std::string Register(const QString& program = HelperProgram()) const {
        const ProcessResult run = RunProcess(program, {"autostart"}, m_environment);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    }

    fs::path Entry() const { return m_config / "autostart" / "morvex.desktop"; }

    // What sits in the autostart folder besides the entry (a temporary file left behind).
    std::vector<std::string> Strays() const {
        std::vector<std::string> strays;
        std::error_code error;
        for (const auto& item : fs::directory_iterator(m_config / "autostart", error)) {
            if (item.path() != Entry()) {
                strays.push_back(item.path().string());
            }
        }
        return strays;
    }

    // The entry: the launcher's type, names and icon as the menu shows them, then the program.
    static std::string EntryText(const std::string& exec, const std::string& userLines = "") {
        return "[Desktop Entry]\n" + LauncherNames() + "Exec=" + exec + "\n" + userLines;
    }

    // The lines of the launcher the package installs that name the program and its icon.
    static std::string LauncherNames() {
        std::string names;
        std::istringstream launcher(ReadFile(MORVEX_LAUNCHER_FILE));
        for (std::string line; std::getline(launcher, line);) {
            const std::string key = line.substr(0, line.find_first_of("[="));
            for (const char* wanted : {"Type", "Name", "GenericName", "Comment", "Icon"}) {
                if (key == wanted) {
                    names += line + "\n";
                }
            }
        }
        return names;
    }

    TemporaryFolder m_folder;
    fs::path m_home = m_folder.Path() / "home";
    fs::path m_config = m_folder.Path() / "config";
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

// The path is quoted as the Desktop Entry format asks, and a desktop's own launcher (GLib's, as
// GNOME uses for autostart) runs exactly that file.
TEST_F(AutoStart, EntryRunsTheExecutableAtAPathWithBlanksAndQuotes) {
    const fs::path folder = m_folder.Path() / "it's a \"dir\" $HOME `id` back\\slash";
    const QString program = CopyHelper(folder / "morvex copy");

    EXPECT_EQ(Register(program), "RegSetValueExA  ok\n");
    const std::string exec = "\"" + m_folder.Path().string() +
                             "/it's a \\\\\"dir\\\\\" \\\\$HOME \\\\`id\\\\` back\\\\\\\\slash/"
                             "morvex copy\"";
    EXPECT_EQ(ReadFile(Entry()), EntryText(exec));

    const fs::path record = m_folder.Path() / "launched";
    QProcessEnvironment launch = m_environment;
    launch.insert("MORVEX_TEST_LAUNCH_RECORD", ToQString(record));
    const ProcessResult run = RunProcess("gio", {"launch", ToQString(Entry())}, launch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The launcher does not wait for the program; give it time to run.
    for (int i = 0; i < 600 && ReadFile(record) != program.toStdString(); ++i) {
        QThread::msleep(100);
    }
    EXPECT_EQ(ReadFile(record), program.toStdString());
}

TEST_F(AutoStart, PercentSignIsNoFieldCode) {
    const QString program = CopyHelper(m_folder.Path() / "100%u" / "morvex");
    Register(program);
    EXPECT_EQ(ReadFile(Entry()), EntryText("\"" + m_folder.Path().string() + "/100%%u/morvex\""));
}

TEST_F(AutoStart, UserDisablingIsKeptAndTheRestRewritten) {
    WriteFile(Entry(), "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=old\n"
                       "Exec=/old/path/morvex\n"
                       "Hidden=true\r\n"
                       "X-GNOME-Autostart-enabled = false\n"
                       "Comment=ours to drop\n"
                       "\n"
                       "[Desktop Action Other]\n"
                       "Hidden=false\n");

    EXPECT_EQ(Register(), "RegSetValueExA  ok\n");
    EXPECT_EQ(ReadFile(Entry()), EntryText("\"" + HelperProgram().toStdString() + "\"",
                                           "Hidden=true\nX-GNOME-Autostart-enabled = false\n"));
}

// Every call writes the entry anew, through a new file renamed over the old one.
TEST_F(AutoStart, RewrittenAtEveryCallAndAfterTheUserDeletedIt) {
    Register();
    struct stat before {};
    ASSERT_EQ(stat(Entry().c_str(), &before), 0);
    EXPECT_EQ(Register(), "RegSetValueExA  ok\n");
    struct stat after {};
    ASSERT_EQ(stat(Entry().c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);

    fs::remove(Entry());
    EXPECT_EQ(Register(), "RegSetValueExA  ok\n");
    EXPECT_EQ(ReadFile(Entry()), EntryText("\"" + HelperProgram().toStdString() + "\""));
    EXPECT_TRUE(Strays().empty());
}

// Folders the registration makes and the entry are the user's alone, whatever mode the entry had.
TEST_F(AutoStart, NewFoldersAndTheEntryAreTheUsersAlone) {
    const auto mode = [](const fs::path& path) { return fs::status(path).permissions(); };
    Register();
    EXPECT_EQ(mode(m_config), fs::perms::owner_all);
    EXPECT_EQ(mode(Entry().parent_path()), fs::perms::owner_all);
    EXPECT_EQ(mode(Entry()), fs::perms::owner_read | fs::perms::owner_write);

    fs::permissions(Entry(), fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::others_read);
    Register();
    EXPECT_EQ(mode(Entry()), fs::perms::owner_read | fs::perms::owner_write);
}

// Nothing is written through an entry that is a link: a file of its own takes the link's place,
// keeping the user's choice read through it, and what the link pointed at stays as it was.
TEST_F(AutoStart, LinkedEntryIsReplacedAndWhatItPointedAtLeftAlone) {
    const fs::path target = m_folder.Path() / "elsewhere.desktop";
    const std::string targetText = "[Desktop Entry]\nExec=/elsewhere\nHidden=true\n";
    WriteFile(target, targetText);
    fs::create_directories(Entry().parent_path());
    fs::create_symlink(target, Entry());

    EXPECT_EQ(Register(), "RegSetValueExA  ok\n");
    EXPECT_FALSE(fs::is_symlink(Entry()));
    EXPECT_EQ(ReadFile(Entry()),
              EntryText("\"" + HelperProgram().toStdString() + "\"", "Hidden=true\n"));
    EXPECT_EQ(ReadFile(target), targetText);
    EXPECT_TRUE(Strays().empty());
}

TEST_F(AutoStart, WithoutXdgConfigHomeTheEntryGoesUnderHome) {
    for (const char* config : {"", "relative/config"}) {
        QProcessEnvironment environment = m_environment;
        if (*config == '\0') {
            environment.remove("XDG_CONFIG_HOME");
        } else {
            environment.insert("XDG_CONFIG_HOME", config);
        }
        const ProcessResult run = RunProcess(HelperProgram(), {"autostart"}, environment);
        EXPECT_EQ(run.out, "RegSetValueExA  ok\n") << config;
        EXPECT_TRUE(fs::exists(m_home / ".config" / "autostart" / "morvex.desktop")) << config;
        fs::remove_all(m_home);
    }
}

struct FailureCase {
    const char* what;
    void (*prepare)(AutoStart&);
    int error;
    const char* line;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& failure, std::ostream* out) {
    *out << failure.what;
}

class AutoStartFailure : public AutoStart, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AutoStartFailure, IsReportedWithTheSystemErrorNumber) {
    GetParam().prepare(*this);
    EXPECT_EQ(Register(),
              std::string(GetParam().line) + " " + std::to_string(GetParam().error) + "\n");
    EXPECT_TRUE(Strays().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoStartFailure,
    ::testing::Values(FailureCase{"ConfigFolderIsAFile",
                                  [](AutoStart& t) { WriteFile(t.m_config, "not a folder"); },
                                  ENOTDIR, "RegOpenKeyEx Failed"},
                      FailureCase{"NoHomeAtAll",
                                  [](AutoStart& t) {
                                      t.m_environment.remove("HOME");
                                      t.m_environment.remove("XDG_CONFIG_HOME");
                                  },
                                  ENOENT, "RegOpenKeyEx Failed"},
                      FailureCase{"EntryIsAFolder",
                                  [](AutoStart& t) { fs::create_directories(t.Entry()); }, EISDIR,
                                  "RegSetValueExA Failed"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace morvex::testing
