#include "AppTestSupport.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace morvex::testing {
namespace {

class SingleInstance : public ::testing::Test {
protected:
    SingleInstance() {
        std::filesystem::create_directories(m_runtime);
        std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all);
        m_environment.insert("XDG_RUNTIME_DIR", ToQString(m_runtime));
    }

    ProcessResult Try(const QString& program) const {
        return RunProcess(program, {"lock"}, m_environment);
    }

    // Starts a copy that answers "first" and then holds the lock until the test ends.
    void StartHolder(QProcess& holder) const {
        holder.setProcessEnvironment(m_environment);
        holder.start(HelperProgram(), {"lock"});
        ASSERT_TRUE(holder.waitForStarted(60'000));
        while (!holder.canReadLine()) {
            ASSERT_TRUE(holder.waitForReadyRead(60'000)) << "the first copy did not answer";
        }
        ASSERT_EQ(holder.readLine().toStdString(), "first\n");
    }

    TemporaryFolder m_folder;
    std::filesystem::path m_runtime = m_folder.Path() / "runtime";
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(SingleInstance, SecondCopyIsRefusedUntilTheFirstIsKilled) {
    const QString renamed = CopyHelper(m_folder.Path() / "renamed copy");
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(StartHolder(first));

    // The lock belongs to the program, not to one file name.
    for (const QString& program : {HelperProgram(), renamed}) {
        const ProcessResult second = Try(program);
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(second.out, "second\n");
        EXPECT_EQ(second.err, "") << "a running first copy is no error";
    }

    // However the first copy ends, the system drops its lock.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(60'000));
    EXPECT_EQ(Try(renamed).out, "first\n");
}

TEST_F(SingleInstance, LinkPlantedAtTheLockPathIsRefused) {
    const std::filesystem::path target = m_folder.Path() / "elsewhere";
    std::filesystem::create_symlink(target, m_runtime / "morvex.lock");

    const ProcessResult run = Try(HelperProgram());
    EXPECT_EQ(run.out, "second\n");
    EXPECT_EQ(run.err, "CreateMutex failed: " + std::to_string(ELOOP) + "\n");
    EXPECT_FALSE(std::filesystem::exists(target)) << "the link was followed";
}

TEST_F(SingleInstance, LockFileOfAnotherUserIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const std::filesystem::path lock = m_runtime / "morvex.lock";
    WriteFile(lock, "");
    ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);

    const ProcessResult run = Try(HelperProgram());
    EXPECT_EQ(run.out, "second\n");
    EXPECT_EQ(run.err, "CreateMutex failed: " + std::to_string(EPERM) + "\n");
}

// Without a session's runtime folder, and without /run/user/<uid>, the lock lives in a folder of
// the user's own under /tmp.
TEST_F(SingleInstance, WithoutRuntimeFolderUsesAPrivateFolder) {
    if (std::filesystem::exists("/run/user/" + std::to_string(geteuid()))) {
        GTEST_SKIP() << "this machine has /run/user/<uid>, where copies without the variable lock";
    }
    m_environment.remove("XDG_RUNTIME_DIR");
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(StartHolder(first));
    EXPECT_EQ(Try(HelperProgram()).out, "second\n");

    struct stat info {};
    const std::string folder = "/tmp/morvex-" + std::to_string(geteuid());
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
}

// Every lock file under `root`, wherever a copy may have made one.
std::vector<std::filesystem::path> LockFilesUnder(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().filename() == "morvex.lock") {
            found.push_back(entry.path());
        }
    }
    return found;
}

// A runtime folder that is not the user's own private folder: another user could take the lock
// in it, or read and replace what is there.
struct UntrustedFolderCase {
    const char* what;
    bool needsRoot;
    void (*prepare)(const std::filesystem::path& runtime);
};

void PrintTo(const UntrustedFolderCase& untrusted, std::ostream* out) {
    *out << untrusted.what;
}

class UntrustedRuntimeFolder : public SingleInstance,
                               public ::testing::WithParamInterface<UntrustedFolderCase> {};

// Such a folder is passed over, so the copy locks where a copy without the variable does.
TEST_P(UntrustedRuntimeFolder, IsPassedOverForTheLockOfCopiesWithoutIt) {
    if (GetParam().needsRoot && geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    ASSERT_NO_FATAL_FAILURE(GetParam().prepare(m_runtime));
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(StartHolder(first));

    QProcessEnvironment without = m_environment;
    without.remove("XDG_RUNTIME_DIR");
    for (const QProcessEnvironment& environment : {m_environment, without}) {
        const ProcessResult second = RunProcess(HelperProgram(), {"lock"}, environment);
        EXPECT_EQ(second.out, "second\n") << environment.value("XDG_RUNTIME_DIR").toStdString();
        EXPECT_EQ(second.err, "");
    }
    EXPECT_EQ(LockFilesUnder(m_folder.Path()), std::vector<std::filesystem::path>{});
}

INSTANTIATE_TEST_SUITE_P(
    SingleInstance, UntrustedRuntimeFolder,
    ::testing::Values(
        UntrustedFolderCase{"ReadableByOthers", false,
                            [](const std::filesystem::path& runtime) {
                                std::filesystem::permissions(runtime, std::filesystem::perms{0755});
                            }},
        UntrustedFolderCase{"WritableByGroup", false,
                            [](const std::filesystem::path& runtime) {
                                std::filesystem::permissions(runtime, std::filesystem::perms{0770});
                            }},
        UntrustedFolderCase{"OwnedByAnotherUser", true,
                            [](const std::filesystem::path& runtime) {
                                ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
                            }},
        // Only the folder itself is trusted, not a link that names it.
        UntrustedFolderCase{"LinkToAPrivateFolder", false,
                            [](const std::filesystem::path& runtime) {
                                const std::filesystem::path real = runtime.parent_path() / "real";
                                std::filesystem::rename(runtime, real);
                                std::filesystem::create_directory_symlink(real, runtime);
                            }},
        UntrustedFolderCase{
            "Missing", false,
            [](const std::filesystem::path& runtime) { std::filesystem::remove(runtime); }}),
    [](const ::testing::TestParamInfo<UntrustedFolderCase>& info) {
        return std::string(info.param.what);
    });

// Two copies of the program in a mount namespace of their own, in which /run/user is a new empty
// tmpfs, so the machine's /run/user is neither needed nor touched. The shell makes the user's
// folder there ($3), starts the first copy, which holds the lock until the rest of the script ends,
// then the second copy, each with ("with") or without the variable naming that folder ($4, $5), and
// prints both answers and whether the lock file is in that folder.
constexpr const char* kTwoCopiesInPrivateRunUser = R"(set -e
mount -n -t tmpfs tmpfs /run/user
helper=$1 hold=$2 folder=/run/user/$(id -u)
eval "$3"
copy() {
    if [ "$1" = with ]; then export XDG_RUNTIME_DIR="$folder"; else unset XDG_RUNTIME_DIR; fi
    exec "$helper" lock
}
mkfifo "$hold"
(copy "$4") <"$hold" | {
    exec 3>"$hold"
    read -r answer && echo "$answer"
    (copy "$5") </dev/null
    if [ -e "$folder/morvex.lock" ]; then
        echo "lock in /run/user"
    else
        echo "no lock in /run/user"
    fi
}
)";

struct RunUserCase {
    const char* what;
    const char* setup;
    const char* firstCopy;
    const char* secondCopy;
    bool lockInRunUser;
};

void PrintTo(const RunUserCase& runUser, std::ostream* out) {
    *out << runUser.what;
}

class RunUserFolder : public SingleInstance, public ::testing::WithParamInterface<RunUserCase> {
protected:
    static ProcessResult InPrivateMountNamespace(const QStringList& command) {
        return RunProcess("unshare", QStringList{"--mount", "--propagation", "private"} + command,
                          QProcessEnvironment::systemEnvironment());
    }
};

TEST_P(RunUserFolder, CopiesWithAndWithoutTheVariableMeetInItWhenItIsTheUsersOwn) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can make a mount namespace with a tmpfs on /run/user";
    }
    const ProcessResult probe =
        InPrivateMountNamespace({"mount", "-n", "-t", "tmpfs", "tmpfs", "/run/user"});
    if (probe.exitCode != 0) {
        GTEST_SKIP() << "unshare --mount is not possible here: "
                     << (probe.err.empty() ? "unshare did not run" : probe.err);
    }
    const RunUserCase& row = GetParam();
    const ProcessResult run = InPrivateMountNamespace(
        {"sh", "-c", kTwoCopiesInPrivateRunUser, "sh", HelperProgram(),
         ToQString(m_folder.Path() / "hold"), row.setup, row.firstCopy, row.secondCopy});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::string("first\nsecond\n") +
                           (row.lockInRunUser ? "lock in /run/user\n" : "no lock in /run/user\n"));
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    SingleInstance, RunUserFolder,
    ::testing::Values(
        RunUserCase{"VariableFirst", "mkdir -m 0700 \"$folder\"", "with", "without", true},
        RunUserCase{"VariableSecond", "mkdir -m 0700 \"$folder\"", "without", "with", true},
        // Neither copy uses such a folder; they meet in the fallback under /tmp.
        RunUserCase{"ReadableByOthers", "mkdir -m 0755 \"$folder\"", "without", "with", false},
        RunUserCase{"OwnedByAnotherUser", "mkdir -m 0700 \"$folder\"; chown 65534 \"$folder\"",
                    "without", "with", false}),
    [](const ::testing::TestParamInfo<RunUserCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace morvex::testing
