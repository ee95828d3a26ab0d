// The settings on Windows: values of a key of the user's registry, the token protected with the
// system's data protection for the user.
#include "app/SettingsStore.h"

#include "app/windows/Registry.h"
#include "app/windows/SystemErrorText.h"
#include "app/windows/TokenProtection.h"
#include "common/windows/WideText.h"

namespace morvex {
namespace {

constexpr const wchar_t* kTokenEntry = L"token";
constexpr const wchar_t* kHostnameEntry = L"hostname";
constexpr const wchar_t* kAutoRunEntry = L"auto_run";
// The key under the application's that holds the entries.
constexpr std::wstring_view kProfileKey = L"\\morvex";

} // namespace

// Does the work behind SettingsStore, which forwards each call here. Reads go through Read and
// writes through WriteValue; each opens the key afresh, so no handle is held between calls.
// Besides the path, the only state kept is whether the last token read met a blob that could not
// be unprotected, which ties ReadToken and WriteToken together.
class SettingsStore::Profile {
public:
    // `keyPath`: the key of the entries, under HKEY_CURRENT_USER.
    explicit Profile(std::wstring keyPath) : m_keyPath(std::move(keyPath)) {}

    bool ReadToken(std::string& token, std::string& error);
    bool ReadText(const wchar_t* name, std::string& text, std::string& error) const;
    bool WriteToken(std::string_view token, std::string& error);
    bool WriteText(const wchar_t* name, std::string_view text, std::string& error);
    bool WriteValue(const wchar_t* name, DWORD type, const void* data, std::size_t size,
                    std::string& error);
    bool TokenUnread() const { return m_tokenUnread; }
    std::string Location() const { return "HKEY_CURRENT_USER\\" + WideToUtf8(m_keyPath); }

private:
    // The value `name` into `value`; `found` false when the key or the value is not there.
    bool Read(const wchar_t* name, RegistryValue& value, bool& found, std::string& error) const;
    // The message for a value of the wrong type; the value itself is left as it is in the
    // registry.
    std::string NotText(const wchar_t* name) const {
        return "The setting " + WideToUtf8(name) + " in the registry key " + Location() +
               " is not a text; it is ignored.";
    }

    std::wstring m_keyPath;
    // Set when a stored token could not be unprotected. While it is set, WriteToken does not let
    // an empty token overwrite the stored one.
    bool m_tokenUnread = false;
};

bool SettingsStore::Profile::Read(const wchar_t* name, RegistryValue& value, bool& found,
                                  std::string& error) const {
    found = false;
    RegistryKey key;
    LSTATUS status = OpenRegistryKey(HKEY_CURRENT_USER, m_keyPath, KEY_QUERY_VALUE, key);
    if (status == ERROR_SUCCESS) {
        status = ReadRegistryValue(key.get(), name, value);
    }
    // A missing key and a missing value give the same code. Neither is an error: before the first
    // save there is nothing to read, so this returns true with `found` false.
    if (status == ERROR_FILE_NOT_FOUND) {
        return true;
    }
    if (status != ERROR_SUCCESS) {
        error = "The settings in the registry key " + Location() +
                " cannot be read: " + SystemErrorText(static_cast<DWORD>(status)) + ".";
        return false;
    }
    found = true;
    return true;
}

bool SettingsStore::Profile::ReadText(const wchar_t* name, std::string& text,
                                      std::string& error) const {
    // Cleared first, so that a setting that is absent reads as an empty text with success, and a
    // failed read leaves no old text behind.
    text.clear();
    RegistryValue value;
    bool found = false;
    if (!Read(name, value, found, error)) {
        return false;
    }
    if (!found) {
        return true;
    }
    // Only REG_SZ is taken; a REG_EXPAND_SZ value is refused as well, since nothing here expands
    // its variables.
    if (value.type != REG_SZ) {
        error = NotText(name);
        return false;
    }
    text = WideToUtf8(RegistryText(value));
    return true;
}

bool SettingsStore::Profile::ReadToken(std::string& token, std::string& error) {
    // Each read decides anew, so a failure met by an earlier read does not outlast it.
    m_tokenUnread = false;
    token.clear();
    RegistryValue value;
    bool found = false;
    if (!Read(kTokenEntry, value, found, error)) {
        return false;
    }
    if (!found) {
        return true;
    }
    // A text is a token stored in clear by an older set-up (or the empty one: no token); the
    // protected form is binary.
    if (value.type == REG_SZ) {
        token = WideToUtf8(RegistryText(value));
        return true;
    }
    if (value.type != REG_BINARY) {
        error = NotText(kTokenEntry);
        return false;
    }
    DWORD failure = ERROR_SUCCESS;
    if (UnprotectToken(value.data, token, failure)) {
        return true;
    }
    // Only this failure sets the flag. A registry error or a value of the wrong type returns
    // before this with the flag false, and an empty token written after that does replace what is
    // stored.
    m_tokenUnread = true;
    error = "The stored token could not be read: it was protected for another Windows user or on "
            "another computer (" +
            SystemErrorText(failure) +
            "). It stays stored until you type the token and press Start to replace it.";
    return false;
}

bool SettingsStore::Profile::WriteToken(std::string_view token, std::string& error) {
    if (token.empty()) {
        // An empty token is stored as an empty text, which ReadToken gives back as no token. After
        // an unread one nothing is written and the call still succeeds: saving the settings with
        // the token field left empty must not destroy a blob that its own user could still read.
        return m_tokenUnread || WriteText(kTokenEntry, "", error);
    }
    std::vector<BYTE> blob;
    DWORD failure = ERROR_SUCCESS;
    // When protection fails nothing is written: the token is not stored in clear instead, and the
    // earlier value stays.
    if (!ProtectToken(token, blob, failure)) {
        error = "The token was not saved: Windows could not protect it (" +
                SystemErrorText(failure) + ").";
        return false;
    }
    if (!WriteValue(kTokenEntry, REG_BINARY, blob.data(), blob.size(), error)) {
        return false;
    }
    // Cleared only once the new blob is stored. If the write fails, the unread token is still in
    // the registry and stays guarded.
    m_tokenUnread = false;
    return true;
}

bool SettingsStore::Profile::WriteText(const wchar_t* name, std::string_view text,
                                       std::string& error) {
    const std::wstring wide = Utf8ToWide(text);
    // With its terminating null, as every string value should have.
    return WriteValue(name, REG_SZ, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t), error);
}

bool SettingsStore::Profile::WriteValue(const wchar_t* name, DWORD type, const void* data,
                                        std::size_t size, std::string& error) {
    RegistryKey key;
    // Creating also opens a key that is there already, so the first save makes the whole path and
    // later ones reuse it.
    LSTATUS status = CreateRegistryKey(HKEY_CURRENT_USER, m_keyPath, KEY_SET_VALUE, key);
    if (status == ERROR_SUCCESS) {
        status = WriteRegistryValue(key.get(), name, type, data, size);
    }
    // The registry writes its changes to disk in its own time; the profile is flushed at once, so
    // that nothing is lost when the process is ended right after (EndProcessNow).
    if (status == ERROR_SUCCESS) {
        // A failed flush is reported as a failed save, although the value may already be set in
        // the registry.
        status = RegFlushKey(key.get());
    }
    if (status != ERROR_SUCCESS) {
        error = "The settings could not be saved to the registry key " + Location() + ": " +
                SystemErrorText(static_cast<DWORD>(status)) + ".";
        return false;
    }
    return true;
}

// For the application name "morvex" the path is Software, the organisation, morvex and morvex
// again: the last part is kProfileKey, which brings its own backslash.
SettingsStore::SettingsStore(std::string_view applicationName)
    : m_profile(std::make_unique<Profile>(L"Software\\" + Utf8ToWide(kSettingsOrganisation) +
                                          L"\\" + Utf8ToWide(applicationName) +
                                          std::wstring(kProfileKey))) {}

// Here `location` replaces the software, organisation and application parts, and the name is
// ignored. It is still a path under HKEY_CURRENT_USER, and kProfileKey is added to it as well.
SettingsStore::SettingsStore(std::string_view, std::string_view location)
    : m_profile(std::make_unique<Profile>(Utf8ToWide(location) + std::wstring(kProfileKey))) {}

// These are defaulted here, where Profile is a complete type, because destroying or replacing
// m_profile has to delete one.
SettingsStore::~SettingsStore() = default;
SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;

bool SettingsStore::ReadToken(std::string& token, std::string& error) {
    return m_profile->ReadToken(token, error);
}

bool SettingsStore::ReadHostname(std::string& hostname, std::string& error) const {
    return m_profile->ReadText(kHostnameEntry, hostname, error);
}

bool SettingsStore::WriteToken(std::string_view token, std::string& error) {
    return m_profile->WriteToken(token, error);
}

bool SettingsStore::WriteHostname(std::string_view hostname, std::string& error) {
    return m_profile->WriteText(kHostnameEntry, hostname, error);
}

bool SettingsStore::WriteAutoRun(std::string& error) {
    // A REG_DWORD is exactly four bytes, so the value needs a DWORD variable whose address and
    // size can be passed.
    const DWORD one = 1;
    return m_profile->WriteValue(kAutoRunEntry, REG_DWORD, &one, sizeof one, error);
}

bool SettingsStore::TokenUnread() const {
    return m_profile->TokenUnread();
}

std::string SettingsStore::Location() const {
    return m_profile->Location();
}

} // namespace morvex
