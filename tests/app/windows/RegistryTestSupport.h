#pragma once

#include "app/windows/Registry.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace morvex::testing {

// A value as the registry itself holds it, read with RegGetValueW.
struct StoredValue {
    bool found = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;

    // A string value's text, up to its first null, in UTF-8.
    std::string Text() const;
};

StoredValue ReadStoredValue(HKEY root, const std::wstring& key, const wchar_t* name);
// Writes the value as it is given, making the key.
void SetStoredValue(HKEY root, const std::wstring& key, const wchar_t* name, DWORD type,
                    const void* data, std::size_t size);
// A REG_SZ value (or `type`) holding `text` with its terminating null.
void SetStoredText(HKEY root, const std::wstring& key, const wchar_t* name, std::string_view text,
                   DWORD type = REG_SZ);
void DeleteStoredValue(HKEY root, const std::wstring& key, const wchar_t* name);
bool KeyExists(HKEY root, const std::wstring& key);
// Removes the key with all under it, keys of limited access too.
void DeleteKeyTree(HKEY root, const std::wstring& key);

// The keys and values under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE whose name or bytes hold
// `needle`, in UTF-8 or in UTF-16: where a secret stands in clear.
std::vector<std::string> RegistryPlacesHolding(std::string_view needle);

// What everyone may do with a key whose access is limited: read it or nothing; either way change
// who may do what with it, and remove it.
enum class KeyAccess { ReadOnly, None };

// Limits the access to a key while the object lives: an open for what is refused fails with
// ERROR_ACCESS_DENIED, as a key that is not the user's refuses it. The key's own access list
// comes back at the end.
class LimitedKey {
public:
    LimitedKey(HKEY root, std::wstring path, KeyAccess access);
    ~LimitedKey();
    LimitedKey(const LimitedKey&) = delete;
    LimitedKey& operator=(const LimitedKey&) = delete;

private:
    HKEY m_root;
    std::wstring m_path;
    std::vector<BYTE> m_saved;
};

// Limits the access to a key for good: for a key the test removes at the end (DeleteKeyTree
// lifts the limit).
void LimitKey(HKEY root, const std::wstring& path, KeyAccess access);

// A registry value as it stood, put back (or removed again) at the end.
class SavedValue {
public:
    SavedValue(HKEY root, std::wstring key, const wchar_t* name);
    ~SavedValue();
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;

private:
    HKEY m_root;
    std::wstring m_key;
    std::wstring m_name;
    StoredValue m_value;
};

} // namespace morvex::testing
