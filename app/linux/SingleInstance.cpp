#include "app/SingleInstance.h"

#include "app/linux/UniqueFd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace morvex {
namespace {

constexpr const char* kLockFileName = "morvex.lock";

// The lock this process holds; the kernel drops it when the descriptor closes at exit.
UniqueFd& HeldLock() {
    static UniqueFd lock;
    return lock;
}

// The folder for the lock: the session's runtime folder, or, without a session, a folder of our
// own under /tmp that only this user may use (any other owner or mode is refused, since another
// user could have made it first). An invalid descriptor with errno set on failure.
UniqueFd OpenLockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return UniqueFd(open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    const std::string path = "/tmp/morvex-" + std::to_string(geteuid());
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    UniqueFd folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!folder || fstat(folder.Get(), &info) != 0) {
        return {};
    }
    if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        errno = EPERM;
        return {};
    }
    return folder;
}

bool ReportFailure(int error) {
    std::fprintf(stderr, "CreateMutex failed: %d\n", error);
    return false;
}

} // namespace

bool IsFirstInstance() {
    const UniqueFd folder = OpenLockFolder();
    if (!folder) {
        return ReportFailure(errno);
    }
    // No link is followed and only our own regular file is used, so nobody can point the lock
    // at another file or hold it for us.
    UniqueFd lock(openat(folder.Get(), kLockFileName,
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (!lock) {
        return ReportFailure(errno);
    }
    struct stat info {};
    if (fstat(lock.Get(), &info) != 0) {
        return ReportFailure(errno);
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        return ReportFailure(EPERM);
    }
    if (flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? false : ReportFailure(errno);
    }
    HeldLock() = std::move(lock);
    return true;
}

} // namespace morvex
