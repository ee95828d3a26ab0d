#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace morvex {

struct RegistryKeyClose {
    void operator()(HKEY key) const { RegCloseKey(key); }
};

// One open registry key, closed on every way out of the scope that opened it (never a root such
// as HKEY_CURRENT_USER itself).
using RegistryKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegistryKeyClose>;

// The key at `path` under `root`, opened for `access`. Each call gives ERROR_SUCCESS or the
// error, as the registry calls do; none of them sets the thread's last error.
LSTATUS OpenRegistryKey(HKEY root, const std::wstring& path, REGSAM access, RegistryKey& key);
// The same, making the key and any missing one on its path.
LSTATUS CreateRegistryKey(HKEY root, const std::wstring& path, REGSAM access, RegistryKey& key);

// One value as the registry holds it: its type and its bytes.
struct RegistryValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// The value `name` of `key`, however long; ERROR_FILE_NOT_FOUND when it is not there.
LSTATUS ReadRegistryValue(HKEY key, const wchar_t* name, RegistryValue& value);
// The text a string value holds, up to its first null (a value need not end in one).
std::wstring RegistryText(const RegistryValue& value);

LSTATUS WriteRegistryValue(HKEY key, const wchar_t* name, DWORD type, const void* data,
                           std::size_t size);
// A REG_SZ value, with its terminating null.
LSTATUS WriteRegistryText(HKEY key, const wchar_t* name, std::wstring_view text);

} // namespace morvex
