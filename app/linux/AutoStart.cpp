// The auto-start entry is an XDG autostart desktop entry,
// $XDG_CONFIG_HOME/autostart/morvex.desktop.
#include "app/AutoStart.h"

#include "app/ApplicationName.h"
#include "app/linux/AutoStartEntry.h"
#include "common/DebugPrint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <string>

// The debug lines carry the system's error number. Qt's file calls end in the system call that
// failed and leave errno as it set it; where Qt refuses without one, errno is set here.
namespace morvex {
namespace {

constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The autostart folder; empty, with errno set, when neither $XDG_CONFIG_HOME nor $HOME names an
// absolute folder. QStandardPaths takes a relative XDG_CONFIG_HOME as it stands, where the XDG
// rules say to ignore it, and "/" for a missing HOME; both are left to it only when sound.
QString AutoStartFolder() {
    if (QDir::isAbsolutePath(qEnvironmentVariable("XDG_CONFIG_HOME"))) {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/autostart");
    }
    if (QDir::isAbsolutePath(qEnvironmentVariable("HOME"))) {
        return QDir::homePath() + QStringLiteral("/.config/autostart");
    }
    errno = ENOENT;
    return {};
}

// Makes `folder` and any missing parent, new ones private to the user (QDir::mkpath would make
// them readable by all). False with errno set.
bool MakeFolders(const QString& folder) {
    const QDir root;
    for (qsizetype end = folder.indexOf(u'/', 1);; end = folder.indexOf(u'/', end + 1)) {
        const QString part = end < 0 ? folder : folder.left(end);
        if (!root.mkdir(part, kPrivateFolder) && errno != EEXIST) {
            return false;
        }
        if (end < 0) {
            break;
        }
    }
    if (!QFileInfo(folder).isDir()) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// Reads the whole entry at `path` into `text`. False with errno set; a missing entry reads as
// empty.
bool ReadExisting(const QString& path, std::string& text) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return true;
    }
    if (info.isDir()) {
        errno = EISDIR;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return false;
    }
    text = bytes.toStdString();
    return true;
}

// Writes `text` to a new file beside `path` and renames it over `path`, so that a reader sees the
// old entry or the new one, never a part. False with errno set; no temporary file is left.
bool ReplaceFile(const QString& path, const std::string& text) {
    // QSaveFile would write through a link to wherever it points; the entry replaces the link.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // QSaveFile gives the new file the old one's mode, or the umask's; the entry is the user's
    // alone, whatever stood there before.
    file.setPermissions(kPrivateFile);
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size())) {
        const int error = errno;
        file.cancelWriting();
        errno = error;
        return false;
    }
    return file.commit();
}

} // namespace

void RegisterAutoStart() {
    const std::string executable = ExecutablePath();
    if (executable.empty()) {
        return;
    }
    const QString folder = AutoStartFolder();
    if (folder.isEmpty() || !MakeFolders(folder)) {
        DebugPrint("RegOpenKeyEx Failed %d", errno);
        return;
    }
    const QString path = folder + QStringLiteral("/morvex.desktop");
    // An entry that cannot be read is left alone: rewriting it would lose the user's choice in it.
    std::string existing;
    if (!ReadExisting(path, existing) ||
        !ReplaceFile(path, AutoStartEntryText(executable, existing))) {
        DebugPrint("RegSetValueExA Failed %d", errno);
        return;
    }
    DebugPrint("RegSetValueExA  ok");
}

} // namespace morvex
