#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace morvex {

inline constexpr const char* kSettingsOrganisation = "Local AppWizard-Generated Applications";

// The program's settings for one application name: the entries `token`, `hostname` and
// `auto_run` of the profile `morvex` in the user's settings for that name, "Local
// AppWizard-Generated Applications/<name>". On Linux that is the group [morvex] of the settings
// file $XDG_CONFIG_HOME/Local AppWizard-Generated Applications/<name>.conf, the token kept in the
// desktop keyring under the name and the file only marking that it is there. On Windows it is the
// registry key HKEY_CURRENT_USER\Software\Local AppWizard-Generated Applications\<name>\morvex,
// the token protected for the user with the system's data protection (a REG_BINARY entry).
//
// A missing entry reads as empty; nothing is made by reading. Every write is on disk before the
// call returns. On false, `error` says in a sentence for the user what went wrong; the reads then
// still give what could be read, and a failed write changes nothing. Call from one thread (on
// Linux the one of the Qt application object: the keyring is asked through its event loop).
class SettingsStore {
public:
    // The user's own settings for `applicationName`.
    explicit SettingsStore(std::string_view applicationName);
    // The profile at `location` instead, in the same form, for tests: on Linux a settings file
    // (its path), on Windows a registry key under HKEY_CURRENT_USER (its path, "Software\\x\\y"),
    // whose subkey `morvex` holds the entries. On Linux the token still goes to the keyring under
    // `applicationName`.
    SettingsStore(std::string_view applicationName, std::string_view location);
    ~SettingsStore();
    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;

    // The token: the protected one when the entry holds it, else the entry's text as it stands (a
    // plain token, which the next WriteToken replaces by the protected form). Empty when the
    // protected token cannot be got back; TokenUnread() then tells that one is stored.
    bool ReadToken(std::string& token, std::string& error);
    bool ReadHostname(std::string& hostname, std::string& error) const;

    // Keeps a non-empty token only in its protected form; an empty one is stored as an empty
    // string (on Linux its keyring copy removed too). The token is never written in clear: when
    // it cannot be protected, the entry keeps what it held. While TokenUnread(), an empty token
    // changes nothing: the user never cleared the one that is stored.
    bool WriteToken(std::string_view token, std::string& error);
    // An empty text is stored as an empty string; the entry stays.
    bool WriteHostname(std::string_view hostname, std::string& error);
    // Sets `auto_run` to 1.
    bool WriteAutoRun(std::string& error);

    // True from a ReadToken that found the token protected but could not get it back (on Linux
    // the keyring locked, slow or absent; on Windows the profile protected by another user or on
    // another computer) until the token has been read or replaced.
    bool TokenUnread() const;

    // Where the settings are, for messages: the settings file on Linux, the registry key on
    // Windows.
    std::string Location() const;

private:
    class Profile;
    std::unique_ptr<Profile> m_profile;
};

} // namespace morvex
