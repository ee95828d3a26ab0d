#include "DaemonFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace morvex::testing {
namespace {

using DaemonConfiguration = DaemonFixture;

// Each bad configuration or token, in every mode: one line on standard error saying what and where,
// exit 78 (EX_CONFIG), nothing on standard output, and no request sent.
TEST_F(DaemonConfiguration, EachErrorIsOneLineAndExit78BeforeAnyRequest) {
    struct Case {
        const char* name;
        std::string configuration;     // the file's text; empty: no file at all
        std::function<void()> prepare; // makes the token file and the rest
        std::string message;           // the line after "morvexd: ", FOLDER for the folder
        std::map<std::string, std::string> environment{};
    };
    const std::string withFile = "[morvexd]\nhostname = home.example.net\ntoken_file = token\n";
    const auto token = [this](const std::string& text, unsigned mode) {
        return [this, text, mode] { WriteFile("token", text, mode); };
    };
    const auto goodToken = token("t0k3n\n", 0600);
    const Case cases[] = {
        {"no configuration file", "", goodToken,
         "FOLDER/morvexd.conf: cannot be read: No such file or directory"},
        {"configuration is a folder", "",
         [this] { std::filesystem::create_directory(Folder() + "/morvexd.conf"); },
         "FOLDER/morvexd.conf: not a regular file"},
        {"a line that is not INI", "[morvexd]\nhostname = h.example\nthis is not ini\n", goodToken,
         "FOLDER/morvexd.conf:3: not a [section], a key = value line or a comment"},
        {"section not closed", "[morvexd\nhostname = h.example\n", goodToken,
         "FOLDER/morvexd.conf:1: not a [section], a key = value line or a comment"},
        {"unknown key", "[morvexd]\nhostnmae = h.example\n", goodToken,
         "FOLDER/morvexd.conf:2: unknown key \"hostnmae\" in [morvexd]"},
        {"unknown section", "[morvexd]\nhostname = h.example\n[other]\nx = 1\n", goodToken,
         "FOLDER/morvexd.conf:4: unknown section [other]"},
        {"key before the section", "hostname = h.example\n[morvexd]\n", goodToken,
         "FOLDER/morvexd.conf:1: \"hostname\" stands before [morvexd]"},
        {"host name twice", "[morvexd]\nhostname = a.example\nhostname = b.example\n", goodToken,
         "FOLDER/morvexd.conf:3: hostname is given twice"},
        {"empty host name", "[morvexd]\nhostname =\ntoken_file = token\n", goodToken,
         "FOLDER/morvexd.conf:2: hostname is empty"},
        {"no host name", "[morvexd]\ntoken_file = token\n", goodToken,
         "FOLDER/morvexd.conf: no hostname in [morvexd]"},
        {"empty file", "\n", goodToken, "FOLDER/morvexd.conf: no hostname in [morvexd]"},
        {"token in the file", "[morvexd]\nhostname = h.example\ntoken = t0k3n\n", goodToken,
         "FOLDER/morvexd.conf:3: the token does not belong in the configuration file: give it as "
         "the credential morvex-token, or name a file of its own with token_file"},
        {"no token source", "[morvexd]\nhostname = h.example\n", goodToken,
         "FOLDER/morvexd.conf: no token: no credential morvex-token and no token_file in "
         "[morvexd]"},
        {"credential folder without the credential",
         "[morvexd]\nhostname = h.example\n",
         goodToken,
         "FOLDER/morvexd.conf: no token: no credential morvex-token and no token_file in "
         "[morvexd]",
         {{"CREDENTIALS_DIRECTORY", "/nonexistent"}}},
        {"empty token_file", "[morvexd]\nhostname = h.example\ntoken_file =\n", goodToken,
         "FOLDER/morvexd.conf:3: token_file is empty"},
        {"token file missing", withFile, [] {},
         "token file FOLDER/token: cannot be read: No such file or directory"},
        {"token file readable by the group", withFile, token("t0k3n\n", 0640),
         "token file FOLDER/token: others may read or write it (mode 0640); make it 0600 or "
         "0400"},
        {"token file readable by all", withFile, token("t0k3n\n", 0604),
         "token file FOLDER/token: others may read or write it (mode 0604); make it 0600 or "
         "0400"},
        {"token file writable by the group", withFile, token("t0k3n\n", 0620),
         "token file FOLDER/token: others may read or write it (mode 0620); make it 0600 or "
         "0400"},
        {"token file is a link", withFile,
         [this] {
             WriteFile("real-token", "t0k3n\n", 0600);
             std::filesystem::create_symlink(Folder() + "/real-token", Folder() + "/token");
         },
         "token file FOLDER/token: a symbolic link; name the file itself"},
        {"token file is a FIFO", withFile, [this] { mkfifo((Folder() + "/token").c_str(), 0600); },
         "token file FOLDER/token: not a regular file"},
        {"token file empty", withFile, token("", 0600),
         "token file FOLDER/token: empty, no token in it"},
        {"token file only a line end", withFile, token("\n", 0600),
         "token file FOLDER/token: empty, no token in it"},
        {"token file of two lines", withFile, token("t0k3n\nmore\n", 0600),
         "token file FOLDER/token: holds more than one line; the token is one line"},
        {"token file too large", withFile, token(std::string(5000, 'x'), 0600),
         "token file FOLDER/token: too large for a token (5000 bytes)"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Folder() + "/morvexd.conf");
        std::filesystem::remove(Folder() + "/token");
        std::filesystem::remove(Folder() + "/real-token");
        if (!c.configuration.empty()) {
            WriteFile("morvexd.conf", c.configuration, 0644);
        }
        c.prepare();
        std::string expected = c.message;
        expected.replace(expected.find("FOLDER"), 6, Folder());
        for (const char* mode : {"--check", "--once", ""}) {
            std::vector<std::string> arguments{"--config", Folder() + "/morvexd.conf"};
            if (*mode != '\0') {
                arguments.emplace_back(mode);
            }
            const FinishedRun run = RunDaemon(Folder(), arguments, c.environment);
            EXPECT_EQ(run.end.code, 78) << c.name << " " << mode;
            EXPECT_EQ(run.errors, "morvexd: " + expected + "\n") << c.name << " " << mode;
            EXPECT_EQ(run.output, "") << c.name << " " << mode;
        }
        EXPECT_TRUE(m_service.Requests().empty()) << c.name;
    }
}

// A token file of another user is refused even when only that user may read it.
TEST_F(DaemonConfiguration, TokenFileOfAnotherUserIsRefused) {
    const std::string configuration = Configure(kTestHost, kTestToken);
    if (chown((Folder() + "/token").c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "this test needs to give a file to another user (root)";
    }
    const FinishedRun run = RunDaemon(Folder(), {"--config", configuration, "--once"});
    EXPECT_EQ(run.end.code, 78);
    EXPECT_EQ(run.errors, "morvexd: token file " + Folder() +
                              "/token: belongs to uid 65534, not to the service's user (uid " +
                              std::to_string(geteuid()) + ")\n");
    EXPECT_TRUE(m_service.Requests().empty());
}

} // namespace
} // namespace morvex::testing
