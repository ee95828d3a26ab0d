// The settings on Linux: a QSettings file, the token in the desktop keyring (SecretStore) and only
// a marker for it in the file.
#include "app/SettingsStore.h"

#include "app/linux/SecretStore.h"
#include "app/linux/TokenMarker.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace morvex {
namespace {

// QSettings takes the part before the slash as the group, so these three entries share one group.
constexpr const char* kTokenKey = "morvex/token";
constexpr const char* kHostnameKey = "morvex/hostname";
constexpr const char* kAutoRunKey = "morvex/auto_run";
// The token's name in the keyring, under the application name.
constexpr std::string_view kTokenSecret = "token";

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A path as the system gives it: bytes in the locale's encoding for file names.
QString FromLocalPath(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// Expects a status other than NoError; whatever is not a format error is reported as a file that
// cannot be read.
std::string FileProblem(const QSettings& settings) {
    const std::string path = settings.fileName().toStdString();
    if (settings.status() == QSettings::FormatError) {
        return "The settings file " + path + " has lines that cannot be read.";
    }
    return "The settings file " + path + " cannot be read.";
}

} // namespace

// Does the work behind SettingsStore, whose methods forward here. No QSettings object is kept
// between calls: only the names, the keyring access and the unread flag last, so a change made to
// the file by someone else is seen at the next call.
class SettingsStore::Profile {
public:
    // An empty `filePath` means the user's settings file.
    Profile(std::string_view applicationName, QString filePath)
        : m_applicationName(ToQString(applicationName)), m_filePath(std::move(filePath)),
          m_secrets(applicationName) {}

    bool ReadToken(std::string& token, std::string& error);
    bool ReadText(const char* key, std::string& text, std::string& error) const;
    bool WriteToken(std::string_view token, std::string& error);
    bool WriteValue(const char* key, const QVariant& value, std::string& error);
    bool TokenUnread() const { return m_tokenUnread; }
    // QSettings works out the path itself, so this gives an answer even when the file does not
    // exist yet.
    std::string FilePath() const { return Open()->fileName().toStdString(); }

private:
    std::unique_ptr<QSettings> Open() const;

    QString m_applicationName;
    QString m_filePath;
    SecretStore m_secrets;
    // Set only when the keyring fails to answer properly, not when it says the token is missing.
    // Each ReadToken resets it first, and a successful keyring write clears it; WriteToken relies
    // on it to tell a token the user cleared from one that was never shown.
    bool m_tokenUnread = false;
};

std::unique_ptr<QSettings> SettingsStore::Profile::Open() const {
    // A fresh object per call: it reads the file as it is now and reports only this call's errors.
    auto settings = m_filePath.isEmpty()
                        ? std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                      QString::fromUtf8(kSettingsOrganisation),
                                                      m_applicationName)
                        : std::make_unique<QSettings>(m_filePath, QSettings::NativeFormat);
    // QSettings reads each group when it is first used; read them all now, so that status() tells
    // of a line it cannot read anywhere in the file.
    settings->allKeys();
    return settings;
}

bool SettingsStore::Profile::ReadText(const char* key, std::string& text,
                                      std::string& error) const {
    text.clear();
    const auto settings = Open();
    const QVariant value = settings->value(QString::fromUtf8(key));
    bool readable = true;
    // A file problem does not end the read: the value is still handed out if it was parsed,
    // together with false and the message.
    if (settings->status() != QSettings::NoError) {
        error = FileProblem(*settings);
        readable = false;
    }
    if (!value.isValid()) {
        return readable;
    }
    // QSettings reads an unquoted comma in such a file as a list separator, so a hand-written
    // hostname=a, b arrives as a string list and ends here with an empty text, while hostname=a
    // passes.
    if (value.typeId() != QMetaType::QString) {
        error = "The setting " + std::string(key) + " in " + settings->fileName().toStdString() +
                " is not a text; it is ignored.";
        return false;
    }
    text = value.toString().toStdString();
    return readable;
}

bool SettingsStore::Profile::WriteValue(const char* key, const QVariant& value,
                                        std::string& error) {
    // QSettings refuses to write over a file it cannot read, so nothing in it is lost.
    const auto settings = Open();
    settings->setValue(QString::fromUtf8(key), value);
    // setValue only changes the copy in memory; sync writes the file now, so the status checked
    // next covers the write itself.
    settings->sync();
    if (settings->status() == QSettings::AccessError) {
        error = "The settings could not be saved to " + settings->fileName().toStdString() + ".";
        return false;
    }
    return true;
}

// Reads the file entry first and asks the keyring only when that entry is exactly the marker.
// Other text, such as a plain token, and an empty or missing entry are returned as ReadText gave
// them, without any wait for the keyring.
bool SettingsStore::Profile::ReadToken(std::string& token, std::string& error) {
    m_tokenUnread = false;
    const bool readable = ReadText(kTokenKey, token, error);
    if (token != kProtectedTokenMarker) {
        return readable;
    }
    token.clear();
    // Kept apart from `error`, which may already hold the message about the file; when the token
    // is found, that message is returned with it.
    std::string keyringError;
    switch (m_secrets.Read(kTokenSecret, token, keyringError)) {
    case SecretStore::ReadResult::Found:
        return readable;
    case SecretStore::ReadResult::NotFound:
        // The unread flag stays false here, as there is no stored token left to preserve, so a
        // later empty WriteToken does clear the marker.
        error = "The stored token is missing from the desktop keyring. Enter it again and press "
                "Start.";
        return false;
    case SecretStore::ReadResult::Failed:
        break;
    }
    m_tokenUnread = true;
    error = "The stored token could not be read. " + keyringError +
            " It stays stored: once the keyring answers, press Start with the token field empty "
            "to read it again, or type the token and press Start to replace it.";
    return false;
}

// The order of the two stores differs by case. Clearing empties the file entry first, so if that
// fails, the marker and the keyring copy both remain and still match. Saving writes the keyring
// first, so the marker is written only when the keyring has accepted a token.
bool SettingsStore::Profile::WriteToken(std::string_view token, std::string& error) {
    if (token.empty()) {
        if (m_tokenUnread) {
            return true;
        }
        std::string stored;
        std::string ignored;
        // This must come before the entry is overwritten, because the old text decides whether the
        // keyring holds a copy to remove. A problem with this read is dropped; the write below
        // reports its own.
        ReadText(kTokenKey, stored, ignored);
        if (!WriteValue(kTokenKey, QString(""), error)) {
            return false;
        }
        std::string keyringError;
        // The keyring is asked only if the marker was there: clearing an entry that held the plain
        // text abc, or nothing, returns without a keyring call and its possible wait of 30
        // seconds.
        if (stored == kProtectedTokenMarker && !m_secrets.Remove(kTokenSecret, keyringError)) {
            error = "The token was cleared, but its copy in the desktop keyring could not be "
                    "removed. " +
                    keyringError;
            return false;
        }
        return true;
    }
    std::string keyringError;
    if (!m_secrets.Write(kTokenSecret, token, keyringError)) {
        error = "The token was not saved. " + keyringError;
        return false;
    }
    // The keyring holds the new token now, whatever the stored one was.
    m_tokenUnread = false;
    return WriteValue(kTokenKey, ToQString(kProtectedTokenMarker), error);
}

SettingsStore::SettingsStore(std::string_view applicationName)
    : m_profile(std::make_unique<Profile>(applicationName, QString())) {}

// An empty `location` gives an empty path, which Open takes as the user's own settings file.
SettingsStore::SettingsStore(std::string_view applicationName, std::string_view location)
    : m_profile(std::make_unique<Profile>(applicationName, FromLocalPath(location))) {}

// Profile is complete only in this file, and unique_ptr needs the complete type to delete it, so
// these members are defined here and not in the header.
SettingsStore::~SettingsStore() = default;
// The moved-from object is left with a null m_profile: it may be destroyed or assigned to, but its
// other methods would dereference null.
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

bool SettingsStore::ReadToken(std::string& token, std::string& error) {
    return m_profile->ReadToken(token, error);
}

bool SettingsStore::ReadHostname(std::string& hostname, std::string& error) const {
    return m_profile->ReadText(kHostnameKey, hostname, error);
}

bool SettingsStore::WriteToken(std::string_view token, std::string& error) {
    return m_profile->WriteToken(token, error);
}

bool SettingsStore::WriteHostname(std::string_view hostname, std::string& error) {
    return m_profile->WriteValue(kHostnameKey, ToQString(hostname), error);
}

bool SettingsStore::WriteAutoRun(std::string& error) {
    return m_profile->WriteValue(kAutoRunKey, 1, error);
}

bool SettingsStore::TokenUnread() const {
    return m_profile->TokenUnread();
}

std::string SettingsStore::Location() const {
    return m_profile->FilePath();
}

} // namespace morvex
