/*
 * Opens keys and reads and writes their values, handing failures back as status codes. A key is
 * opened or created into a RegistryKey, whose raw handle then goes to the calls that read or
 * write. Reading gives a type and raw bytes, which RegistryText turns into a string;
 * WriteRegistryText goes the other way, through WriteRegistryValue.
 */
#include "app/windows/Registry.h"

#include <algorithm>
#include <climits>

namespace morvex {

LSTATUS OpenRegistryKey(HKEY root, const std::wstring& path, REGSAM access, RegistryKey& key) {
    HKEY opened = nullptr;
    const LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, access, &opened);
    // Closes whatever `key` held before; after a failure it is empty, so no earlier key can be
    // used by mistake.
    key.reset(status == ERROR_SUCCESS ? opened : nullptr);
    return status;
}

LSTATUS CreateRegistryKey(HKEY root, const std::wstring& path, REGSAM access, RegistryKey& key) {
    HKEY made = nullptr;
    const LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           access, nullptr, &made, nullptr);
    key.reset(status == ERROR_SUCCESS ? made : nullptr);
    return status;
}

LSTATUS ReadRegistryValue(HKEY key, const wchar_t* name, RegistryValue& value) {
    // The value may grow between the call that sizes it and the one that reads it.
    for (;;) {
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        value.data.resize(size);
        status = RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size);
        if (status == ERROR_MORE_DATA) {
            continue;
        }
        // The second call's size is the one that counts, as the value may also have shrunk; after
        // an error no bytes are left.
        value.data.resize(status == ERROR_SUCCESS ? size : 0);
        return status;
    }
}

std::wstring RegistryText(const RegistryValue& value) {
    // Rounds down to whole characters: 7 bytes give 3, and the odd byte is dropped.
    std::wstring text(value.data.size() / sizeof(wchar_t), L'\0');
    std::copy_n(value.data.begin(), text.size() * sizeof(wchar_t),
                reinterpret_cast<BYTE*>(text.data()));
    // Without a null, find gives npos, the largest size, and min keeps the whole text.
    text.resize(std::min(text.size(), text.find(L'\0')));
    return text;
}

LSTATUS WriteRegistryValue(HKEY key, const wchar_t* name, DWORD type, const void* data,
                           std::size_t size) {
    if (size > ULONG_MAX) {
        return ERROR_INVALID_PARAMETER;
    }
    return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data),
                          static_cast<DWORD>(size));
}

LSTATUS WriteRegistryText(HKEY key, const wchar_t* name, std::wstring_view text) {
    // A view need not end in a null, so the text is copied to get one that can be written with it.
    const std::wstring terminated(text);
    return WriteRegistryValue(key, name, REG_SZ, terminated.c_str(),
                              (terminated.size() + 1) * sizeof(wchar_t));
}

} // namespace morvex
