#include "app/SingleInstance.h"

#include "common/UniqueFd.h"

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

// A folder only this user can use, or an invalid descriptor with errno set. The checks are made
// on the opened folder, without following a link, so the folder cannot be swapped after them.
UniqueFd OpenPrivateFolder(const char* path) {
    UniqueFd folder(open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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

// The folder for the lock, in the order IsFirstInstance describes. /run/user/<uid> comes before
// /tmp so that copies started with and without the variable naming it lock the same file; the
// folder under /tmp gets the same checks, since another user may have made it first. An invalid
// descriptor with errno set on failure.
UniqueFd OpenLockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        if (UniqueFd folder = OpenPrivateFolder(runtime)) {
            return folder;
        }
    }
    const std::string uid = std::to_string(geteuid());
    if (UniqueFd folder = OpenPrivateFolder(("/run/user/" + uid).c_str())) {
        return folder;
    }
    const std::string fallback = "/tmp/morvex-" + uid;
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return OpenPrivateFolder(fallback.c_str());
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
