/*
 * Runs the daemon on configuration and token files written for the purpose, and checks its exit
 * code and the exact text it prints. Two of the tests walk a table: a row holds a file's text and
 * the expected words, and the loop writes the file, runs the daemon and compares. One table holds
 * setups that must be refused, the other files that must be read and reported back by --check; a
 * last test covers who owns the token file. The rows of a table share one folder, so what one row
 * leaves there must be removed or overwritten before the next is run. Where a refusal is expected,
 * the list of requests in m_service must stay empty too.
 */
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
    // One bad setup and the complaint it must draw. A row should be wrong in one respect only,
    // because the whole of standard error is compared and a different complaint coming first would
    // fail it.
    struct Case {
        const char* name;
        std::string configuration;     // the file's text; empty: no file at all
        std::function<void()> prepare; // makes the token file and the rest
        std::string message;           // the line after "morvexd: ", FOLDER for the folder
        // Empty by default, so that a row needs to name it only when the daemon's environment
        // matters, as for a credential folder that does not exist.
        std::map<std::string, std::string> environment{};
    };
    // Valid in itself: the rows that use it go wrong through the token file alone. The relative
    // name "token" comes out as FOLDER/token in the expected messages.
    const std::string withFile = "[morvexd]\nhostname = home.example.net\ntoken_file = token\n";
    // Returns a function that writes the token file later, not now: the loop deletes the token
    // before it prepares a row, so a file written while the table is being built would be gone by
    // then.
    const auto token = [this](const std::string& text, unsigned mode) {
        // Text and mode are captured by copy, since the parameters no longer exist when the loop
        // calls this.
        return [this, text, mode] { WriteFile("token", text, mode); };
    };
    // For rows whose fault lies in the configuration: a token only its owner can read, so that no
    // complaint about the token can take the place of the expected one.
    const auto goodToken = token("t0k3n\n", 0600);
    const Case cases[] = {
        {"no configuration file", "", goodToken,
         "FOLDER/morvexd.conf: cannot be read: No such file or directory"},
        {"configuration is a folder", "",
         [this] { std::filesystem::create_directory(Folder() + "/morvexd.conf"); },
         "FOLDER/morvexd.conf: not a regular file"},
        {"configuration is a FIFO", "",
         [this] { mkfifo((Folder() + "/morvexd.conf").c_str(), 0644); },
         "FOLDER/morvexd.conf: not a regular file"},
        {"a line longer than the reader holds whole: its end is never read as a key",
         "[morvexd]\nhostname = h.example\n# " + std::string(4100, 'x') +
             " hostname = other.example\n",
         goodToken, "FOLDER/morvexd.conf:3: longer than 4096 bytes; no line of this file may be"},
        {"a host name too long to be read whole",
         "[morvexd]\nhostname = " + std::string(4090, 'h') + "\n", goodToken,
         "FOLDER/morvexd.conf:2: longer than 4096 bytes; no line of this file may be"},
        {"a long line after a bad one: the first bad line is named",
         "[morvexd]\nhostnmae = h\n#" + std::string(5000, 'x') + "\n", goodToken,
         "FOLDER/morvexd.conf:2: unknown key \"hostnmae\" in [morvexd]"},
        {"a NUL byte", std::string("[morvexd]\nhostname = h.ex\0ample\n", 30), goodToken,
         "FOLDER/morvexd.conf:2: holds a NUL byte"},
        {"text after the section's name", "[morvexd] hostname = h.example\n", goodToken,
         "FOLDER/morvexd.conf:1: not a [section], a key = value line or a comment"},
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
        {"only separators", "[morvexd]\nhostname = , ,\n", goodToken,
         "FOLDER/morvexd.conf:2: hostname is empty"},
        {"a host name given twice in one line", "[morvexd]\nhostname = a.example A.example\n",
         goodToken, "FOLDER/morvexd.conf:2: hostname A.example is given twice"},
        {"more than 32 host names",
         "[morvexd]\nhostname =" +
             [] {
                 // 33 names, h0.example to h32.example, are one more than the 32 allowed. The line
                 // they make is about 400 bytes long, far below the limit of 4096, so it is the
                 // count that is refused and not the length.
                 std::string names;
                 for (int i = 0; i < 33; ++i) {
                     names += " h" + std::to_string(i) + ".example";
                 }
                 return names;
             }() +
             "\n",
         goodToken, "FOLDER/morvexd.conf:2: hostname holds more than 32 host names"},
        {"a # comment after the host name", "[morvexd]\nhostname = h.example # note\n", goodToken,
         "FOLDER/morvexd.conf:2: hostname: \"#\" is not a host name; a comment after a value "
         "starts with \" ;\""},
        {"an address family it does not know",
         "[morvexd]\nhostname = h.example\naddress_family = v6\n", goodToken,
         "FOLDER/morvexd.conf:3: address_family must be any, ipv4, ipv6 or both, not \"v6\""},
        {"on_change not an absolute path", "[morvexd]\nhostname = h.example\non_change = hook.sh\n",
         goodToken,
         "FOLDER/morvexd.conf:3: on_change must be an absolute path (a program, run without a "
         "shell "
         "or arguments), not \"hook.sh\""},
        {"on_change missing", "[morvexd]\nhostname = h.example\non_change = /nonexistent/hook\n",
         goodToken, "FOLDER/morvexd.conf: on_change /nonexistent/hook: No such file or directory"},
        {"on_change not a program", "[morvexd]\nhostname = h.example\non_change = /etc/passwd\n",
         goodToken, "FOLDER/morvexd.conf: on_change /etc/passwd: not a program this user may run"},
        {"notify_url not a web address",
         "[morvexd]\nhostname = h.example\nnotify_url = ftp://x.example/\n", goodToken,
         "FOLDER/morvexd.conf:3: notify_url must be an http:// or https:// URL with a host name"},
        {"notify_body without notify_url",
         "[morvexd]\nhostname = h.example\nnotify_body = {address}\n", goodToken,
         "FOLDER/morvexd.conf: notify_body is given without notify_url"},
        {"a JSON notify_body that is not JSON",
         "[morvexd]\nhostname = h.example\nnotify_url = http://127.0.0.1/\n"
         "notify_body = {\"text\": {address}}\n",
         goodToken,
         "FOLDER/morvexd.conf: notify_body is not JSON once its placeholders are filled in"},
        {"state_dir not an absolute path", "[morvexd]\nhostname = h.example\nstate_dir = state\n",
         goodToken,
         "FOLDER/morvexd.conf:3: state_dir must be an absolute path (a folder), not \"state\""},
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
             // The file behind the link has a good token and a good mode, so the link itself is
             // the only thing left to refuse.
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
        {"configuration file too large", "[morvexd]\n" + std::string(70000, '\n'), goodToken,
         "FOLDER/morvexd.conf: larger than 65536 bytes; not a configuration file"},
    };
    for (const Case& c : cases) {
        // remove_all, because a row may have made a folder or a FIFO under this name. Left in
        // place, it would stop the next row from writing its file. Removing what is not there is
        // no error.
        std::filesystem::remove_all(Folder() + "/morvexd.conf");
        std::filesystem::remove(Folder() + "/token");
        // Removing "token" takes away only the link, not the file it points to, so that file is
        // removed by its own name.
        std::filesystem::remove(Folder() + "/real-token");
        // Empty text means that no file is written, which leaves the name free for the folder or
        // FIFO that prepare may make. The row for an empty file therefore holds a single line end.
        if (!c.configuration.empty()) {
            WriteFile("morvexd.conf", c.configuration, 0644);
        }
        c.prepare();
        std::string expected = c.message;
        // Puts the real folder in for the first FOLDER, whose length is 6. A message without that
        // word would make replace throw, since find would return npos, so a new row must contain
        // it.
        expected.replace(expected.find("FOLDER"), 6, Folder());
        // The empty string stands for a run without a mode option, the way the daemon runs as a
        // service. That run has to end by itself as well, with the same code and words.
        for (const char* mode : {"--check", "--once", ""}) {
            std::vector<std::string> arguments{"--config", Folder() + "/morvexd.conf"};
            // Without this test the empty string would be handed to the daemon as an argument of
            // its own.
            if (*mode != '\0') {
                arguments.emplace_back(mode);
            }
            const FinishedRun run = RunDaemon(Folder(), arguments, c.environment);
            EXPECT_EQ(run.end.code, 78) << c.name << " " << mode;
            // Equality, not a search: a second line, a warning or a missing line end fails the
            // row.
            EXPECT_EQ(run.errors, "morvexd: " + expected + "\n") << c.name << " " << mode;
            EXPECT_EQ(run.output, "") << c.name << " " << mode;
        }
        // One look after the three runs covers all the modes of this row.
        EXPECT_TRUE(m_service.Requests().empty()) << c.name;
    }
}

// What a file may hold besides `key = value` lines, and that every legal host name is taken
// whole: --check says what it read.
TEST_F(DaemonConfiguration, TheFileIsReadLineByLineAndEveryLegalHostNameWhole) {
    // A file that must be accepted, and the host names the daemon must have read from it.
    struct Case {
        const char* name;
        std::string configuration;
        // The names joined by a comma and a blank, whatever separated them in the file:
        // "c.example,d.example" is reported as "c.example, d.example".
        std::string hostname; // as --check reports it
    };
    // Labels of 63, 63, 63 and 61 characters and three dots: 250 + 3 = 253, the longest name DNS
    // allows, with three labels at their own limit of 63.
    const std::string longest = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                std::string(63, 'c') + "." + std::string(61, 'd');
    // The long comment ends in what looks like a key. A reader that took the line in pieces could
    // mistake its tail for a host name, and other.example would then turn up in the report or be
    // refused as given twice.
    const Case cases[] = {
        {"a host name of 253 characters", "[morvexd]\nhostname = " + longest + "\n", longest},
        {"a comment longer than 200 characters that ends like a key",
         "[morvexd]\n# " + std::string(300, 'x') +
             " hostname = other.example\nhostname = h.example\n",
         "h.example"},
        {"comments of both kinds, blank lines, and a ; comment after the value",
         "; first\n\n[morvexd]  ; the section\n  # indented\nhostname = h.example ; a note\n",
         "h.example"},
        {"several host names, separated by blanks and commas",
         "[morvexd]\nhostname = a.example, b.example\tc.example,d.example\n",
         "a.example, b.example, c.example, d.example"},
        {"indented lines read as if they were not", "[morvexd]\n  hostname = h.example\n",
         "h.example"},
        {"a byte order mark and line ends with carriage returns",
         "\xEF\xBB\xBF[morvexd]\r\nhostname=h.example\r\n", "h.example"},
        {"a colon instead of the equals sign, and no line end at the end",
         "[morvexd]\nhostname: h.example", "h.example"},
    };
    // None of these files names a token_file, so the token has to come from this credential
    // folder. It is made once, before the loop, as no row changes it.
    std::filesystem::create_directory(Folder() + "/credentials");
    // No line end after the token, unlike the good token file of the test above: both forms must
    // be taken.
    WriteFile("credentials/morvex-token", "t0k3n", 0400);
    for (const Case& c : cases) {
        // Each row writes over the same file, so no clearing is needed between rows.
        const std::string path = WriteFile("morvexd.conf", c.configuration, 0644);
        const FinishedRun run = RunDaemon(Folder(), {"--config", path, "--check"},
                                          {{"CREDENTIALS_DIRECTORY", Folder() + "/credentials"}});
        EXPECT_EQ(run.end.code, 0) << c.name << ": " << run.errors;
        // The whole output is compared, so a name cut short, a name too many or a carriage return
        // left on the end of a value shows up here.
        EXPECT_EQ(run.output,
                  path + ": ok: updates " + c.hostname + ", token from credential morvex-token\n")
            << c.name;
    }
}

// A token file of another user is refused even when only that user may read it.
TEST_F(DaemonConfiguration, TokenFileOfAnotherUserIsRefused) {
    // A setup that is good as it stands; the change of owner below is its only fault.
    const std::string configuration = Configure(kTestHost, kTestToken);
    // Giving a file away needs privileges, so the test is skipped for an ordinary user. Where it
    // does run, root could read the file whatever its owner and mode, so the refusal has to come
    // from a check of the owner and not from a failed read.
    if (chown((Folder() + "/token").c_str(), 65534, 65534) != 0) {
        GTEST_SKIP() << "this test needs to give a file to another user (root)";
    }
    const FinishedRun run = RunDaemon(Folder(), {"--config", configuration, "--once"});
    EXPECT_EQ(run.end.code, 78);
    // The daemon is started by this process and runs as the same user, so the uid it reports as
    // its own is the test's.
    EXPECT_EQ(run.errors, "morvexd: token file " + Folder() +
                              "/token: belongs to uid 65534, not to the service's user (uid " +
                              std::to_string(geteuid()) + ")\n");
    EXPECT_TRUE(m_service.Requests().empty());
}

} // namespace
} // namespace morvex::testing
