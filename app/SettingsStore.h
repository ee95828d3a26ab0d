#pragma once

#include "app/SecretStore.h"

#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class QSettings;

namespace morvex {

inline constexpr const char* kSettingsOrganisation = "Local AppWizard-Generated Applications";
// What the `token` entry holds when the token itself is kept in the desktop keyring.
inline constexpr std::string_view kProtectedTokenMarker = "(kept in the desktop keyring)";

// The program's settings for one application name: entries `token`, `hostname` and `auto_run` in
// the group `morvex` of a settings file, by default the user's one, "Local AppWizard-Generated
// Applications/<name>" (on Linux $XDG_CONFIG_HOME/Local AppWizard-Generated Applications/
// <name>.conf). The token itself is kept in the desktop keyring under the application name; the
// file only marks that it is there.
//
// A missing entry reads as empty. Every write is on disk before the call returns, and replaces the
// file as a whole. On false, `error` says in a sentence for the user what went wrong; the reads
// then still give what could be read, and a failed write changes nothing. Call on the thread of
// the Qt application object (the keyring is asked through its event loop).
class SettingsStore {
public:
    // The user's settings file for `applicationName`.
    explicit SettingsStore(std::string_view applicationName);
    // The settings file at `filePath`, in the same format; the token still goes to the keyring
    // under `applicationName`.
    SettingsStore(std::string_view applicationName, const std::filesystem::path& filePath);

    // The token: the one in the keyring when the entry holds the marker, else the entry's text as
    // it stands (a plain token, which the next WriteToken replaces by the protected form). Empty
    // when the keyring cannot give it back; TokenUnread() then tells that one is stored.
    bool ReadToken(std::string& token, std::string& error);
    bool ReadHostname(std::string& hostname, std::string& error) const;

    // Keeps a non-empty token in the keyring and the marker in the file; an empty one is stored
    // as an empty string (and its keyring copy removed). The token is never written in clear: when
    // the keyring cannot take it, the entry keeps what it held. While TokenUnread(), an empty
    // token changes nothing: the user never cleared the one that is stored.
    bool WriteToken(std::string_view token, std::string& error);
    // An empty text is stored as an empty string; the entry stays.
    bool WriteHostname(std::string_view hostname, std::string& error);
    // Sets `auto_run` to 1.
    bool WriteAutoRun(std::string& error);

    // True from a ReadToken that found the token kept in the keyring but could not get it back
    // (the keyring locked, slow or absent) until the token has been read or replaced.
    bool TokenUnread() const { return m_tokenUnread; }

    // The settings file, for messages.
    std::string FilePath() const;

private:
    std::unique_ptr<QSettings> Open() const;
    bool ReadText(const char* key, std::string& text, std::string& error) const;
    bool WriteValue(const char* key, const QVariant& value, std::string& error);

    QString m_applicationName;
    QString m_filePath; // empty: the user's settings file
    SecretStore m_secrets;
    bool m_tokenUnread = false;
};

} // namespace morvex
