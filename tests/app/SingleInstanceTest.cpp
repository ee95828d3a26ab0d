/*
 * Runs the helper program as separate processes with the argument "lock" and judges by their
 * output which copy got the lock. The fixture points XDG_RUNTIME_DIR at a folder of its own, so a
 * test does not meet another's lock file unless it removes that variable. StartHolder keeps one
 * copy running while Try runs further ones to their end.
 */
#include "AppTestSupport.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <filesystem>
#include <string>

namespace morvex::testing {
namespace {

class SingleInstance : public ::testing::Test {
protected:
    SingleInstance() {
        std::filesystem::create_directories(m_runtime);
        // The umask shapes the mode of a new folder; this makes it 0700 in every case.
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
        // Output can arrive in pieces, so readyRead does not yet mean a whole line.
        while (!holder.canReadLine()) {
            ASSERT_TRUE(holder.waitForReadyRead(60'000)) << "the first copy did not answer";
        }
        ASSERT_EQ(holder.readLine().toStdString(), "first\n");
    }

    TemporaryFolder m_folder;
    // Built from m_folder, so it must stay declared after it.
    std::filesystem::path m_runtime = m_folder.Path() / "runtime";
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(SingleInstance, SecondCopyIsRefusedUntilTheFirstIsKilled) {
    const QString renamed = CopyHelper(m_folder.Path() / "renamed copy");
    QProcess first;
    // A failed ASSERT inside StartHolder just returns from it; the wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(StartHolder(first));

    // The lock belongs to the program, not to one file name.
    for (const QString& program : {HelperProgram(), renamed}) {
        const ProcessResult second = Try(program);
        // A refused copy exits with 0 too, so the output has to tell the two apart.
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(second.out, "second\n");
        EXPECT_EQ(second.err, "") << "a running first copy is no error";
    }

    // However the first copy ends, the system drops its lock.
    first.kill();
    // kill() does not wait; the lock is held until the process has really ended.
    ASSERT_TRUE(first.waitForFinished(60'000));
    EXPECT_EQ(Try(renamed).out, "first\n");
}

TEST_F(SingleInstance, LinkPlantedAtTheLockPathIsRefused) {
    // Nothing exists here, so an open that followed the link and created its file would be seen
    // below.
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
    // Root can open a file whoever owns it, so file permissions alone would not refuse this one.
    ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);

    const ProcessResult run = Try(HelperProgram());
    EXPECT_EQ(run.out, "second\n");
    EXPECT_EQ(run.err, "CreateMutex failed: " + std::to_string(EPERM) + "\n");
}

// Without a session's runtime folder the lock lives in a folder of the user's own under /tmp.
TEST_F(SingleInstance, WithoutRuntimeFolderUsesAPrivateFolder) {
    m_environment.remove("XDG_RUNTIME_DIR");
    QProcess first;
    ASSERT_NO_FATAL_FAILURE(StartHolder(first));
    EXPECT_EQ(Try(HelperProgram()).out, "second\n");

    struct stat info {};
    const std::string folder = "/tmp/morvex-" + std::to_string(geteuid());
    // lstat does not follow links, so a link to a folder would fail the next check.
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
}

} // namespace
} // namespace morvex::testing
