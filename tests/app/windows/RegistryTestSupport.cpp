/*
 * Gives the tests raw access to the registry: values are read and written byte for byte, keys are
 * limited or removed, and both hives are searched for a text. Failing calls mostly end in Check,
 * which turns the status into an exception. Access limits go through SetAccess and SetAccessList,
 * and they rely on the limiting lists still granting WRITE_DAC, so that a limit can be lifted
 * later. LimitedKey and SavedValue record the old state in their constructors, before the test
 * changes it, and restore it in their destructors.
 */
#include "RegistryTestSupport.h"

#include "app/windows/LocalMemory.h"
#include "common/windows/WideText.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace morvex::testing {
namespace {

// The access lists, in the security descriptor string format: everyone may change the list and
// remove the key (WD, SD), and read its values (KR) or not.
constexpr const wchar_t* kReadOnlyAccess = L"D:P(A;;KRWDSD;;;WD)";
// P shuts out entries inherited from the parent key, which could grant what the list leaves out.
// RC has to be named here because KR, which includes it, is missing.
constexpr const wchar_t* kNoAccess = L"D:P(A;;RCWDSD;;;WD)";
constexpr const wchar_t* kFullAccess = L"D:P(A;;KA;;;WD)";

const wchar_t* AccessList(KeyAccess access) {
    return access == KeyAccess::ReadOnly ? kReadOnlyAccess : kNoAccess;
}

// The registry functions return their error instead of setting GetLastError, so the status itself
// goes into the message.
void Check(LSTATUS status, const char* what) {
    if (status != ERROR_SUCCESS) {
        throw std::runtime_error(std::string(what) + " failed: " + std::to_string(status));
    }
}

// Asks for WRITE_DAC alone, since a key already limited would refuse a wider open. Only the access
// list is replaced; the owner stays.
void SetAccessList(HKEY root, const std::wstring& path, const void* descriptor) {
    RegistryKey key;
    Check(OpenRegistryKey(root, path, WRITE_DAC, key), "RegOpenKeyExW for WRITE_DAC");
    Check(RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, const_cast<void*>(descriptor)),
          "RegSetKeySecurity");
}

// `sddl`: the access list in the security descriptor string format.
void SetAccess(HKEY root, const std::wstring& path, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR made = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &made,
                                                              nullptr)) {
        throw std::runtime_error("cannot make a security descriptor");
    }
    // The conversion allocates the descriptor with LocalAlloc. It gets its owner before
    // SetAccessList, which may throw.
    const LocalMemory<void> descriptor(made);
    SetAccessList(root, path, descriptor.get());
}

// An empty pattern would match at the start of any data, so it counts as not held.
bool Holds(const BYTE* data, std::size_t size, const std::string& bytes) {
    return !bytes.empty() &&
           std::search(data, data + size, bytes.begin(), bytes.end()) != data + size;
}

// The UTF-16 code units as they lie in memory, low byte first: "ab" becomes the four bytes 61 00
// 62 00.
std::string AsBytes(std::wstring_view wide) {
    return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

// One needle in both encodings. The list of places grows over several walks, so one object can
// serve more than one root.
struct Search {
    std::string utf8;
    std::string utf16;
    std::vector<std::string> found;

    bool In(const BYTE* data, std::size_t size) const {
        return Holds(data, size, utf8) || Holds(data, size, utf16);
    }

    // Goes depth first. A key that cannot be opened is passed over with all under it. The whole
    // path is compared, not just the last name, so keys below a matching key are listed too.
    void Walk(HKEY root, const std::string& rootName, const std::wstring& path) {
        RegistryKey key;
        if (OpenRegistryKey(root, path, KEY_READ, key) != ERROR_SUCCESS) {
            return;
        }
        const std::string where = rootName + "\\" + WideToUtf8(path);
        const std::string pathBytes = AsBytes(path);
        if (In(reinterpret_cast<const BYTE*>(pathBytes.data()), pathBytes.size())) {
            found.push_back(where);
        }
        DWORD subkeys = 0;
        DWORD longestSubkey = 0;
        DWORD values = 0;
        DWORD longestName = 0;
        DWORD longestData = 0;
        if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, &longestSubkey,
                             nullptr, &values, &longestName, &longestData, nullptr,
                             nullptr) != ERROR_SUCCESS) {
            return;
        }
        // The longest lengths are given without the terminating null, but the enumeration needs
        // room for it. The extra data byte keeps the buffer from being empty when no value has
        // data.
        std::wstring name(longestName + 1, L'\0');
        std::vector<BYTE> data(longestData + 1);
        for (DWORD index = 0; index < values; ++index) {
            // Both lengths are capacity on the way in and actual size on the way out, so they are
            // set anew in each round.
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD size = static_cast<DWORD>(data.size());
            if (RegEnumValueW(key.get(), index, name.data(), &nameLength, nullptr, nullptr,
                              data.data(), &size) != ERROR_SUCCESS) {
                continue;
            }
            const std::string nameBytes = AsBytes(std::wstring_view(name.data(), nameLength));
            if (In(data.data(), size) ||
                In(reinterpret_cast<const BYTE*>(nameBytes.data()), nameBytes.size())) {
                found.push_back(where + " : " +
                                WideToUtf8(std::wstring_view(name.data(), nameLength)));
            }
        }
        std::vector<std::wstring> children;
        std::wstring child(longestSubkey + 1, L'\0');
        for (DWORD index = 0; index < subkeys; ++index) {
            DWORD length = static_cast<DWORD>(child.size());
            if (RegEnumKeyExW(key.get(), index, child.data(), &length, nullptr, nullptr, nullptr,
                              nullptr) == ERROR_SUCCESS) {
                children.emplace_back(child.data(), length);
            }
        }
        // A root is walked with an empty path, and a path must not begin with a backslash:
        // "Software" comes first, then "Software\name".
        for (const std::wstring& name : children) {
            Walk(root, rootName, path.empty() ? name : path + L"\\" + name);
        }
    }
};

} // namespace

std::string StoredValue::Text() const {
    // Half a code unit at the end is dropped: 5 bytes give 2 units.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    std::copy_n(data.begin(), text.size() * sizeof(wchar_t), reinterpret_cast<BYTE*>(text.data()));
    // Without a null, find gives npos and the minimum keeps the whole text; "home" followed by two
    // nulls is cut from 6 units to 4.
    text.resize(std::min(text.size(), text.find(L'\0')));
    return WideToUtf8(text);
}

// A missing key and a missing value both come back with found false; another error throws. The
// first query asks only for type and size, the second fetches the bytes.
StoredValue ReadStoredValue(HKEY root, const std::wstring& key, const wchar_t* name) {
    // RegQueryValueExW gives the bytes as they stand (RegGetValueW would mend a string's end).
    StoredValue value;
    RegistryKey opened;
    LSTATUS status = OpenRegistryKey(root, key, KEY_QUERY_VALUE, opened);
    DWORD size = 0;
    if (status == ERROR_SUCCESS) {
        status = RegQueryValueExW(opened.get(), name, nullptr, &value.type, nullptr, &size);
    }
    if (status == ERROR_FILE_NOT_FOUND) {
        return value;
    }
    Check(status, "RegQueryValueExW");
    value.data.resize(size);
    Check(RegQueryValueExW(opened.get(), name, nullptr, &value.type, value.data.data(), &size),
          "RegQueryValueExW");
    // The value may have shrunk between the two queries; had it grown, the second would have
    // failed and thrown.
    value.data.resize(size);
    value.found = true;
    return value;
}

// The size is in bytes, and type and data are not checked against each other, so a test can store
// a text without its null.
void SetStoredValue(HKEY root, const std::wstring& key, const wchar_t* name, DWORD type,
                    const void* data, std::size_t size) {
    RegistryKey opened;
    Check(CreateRegistryKey(root, key, KEY_SET_VALUE, opened), "RegCreateKeyExW");
    Check(RegSetValueExW(opened.get(), name, 0, type, static_cast<const BYTE*>(data),
                         static_cast<DWORD>(size)),
          "RegSetValueExW");
}

void SetStoredText(HKEY root, const std::wstring& key, const wchar_t* name, std::string_view text,
                   DWORD type) {
    const std::wstring wide = Utf8ToWide(text);
    // "home" is stored as (4 + 1) * 2 = 10 bytes.
    SetStoredValue(root, key, name, type, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
}

// Does not throw: a missing key or value leaves nothing to do, and the result of the deletion is
// ignored.
void DeleteStoredValue(HKEY root, const std::wstring& key, const wchar_t* name) {
    RegistryKey opened;
    if (OpenRegistryKey(root, key, KEY_SET_VALUE, opened) == ERROR_SUCCESS) {
        RegDeleteValueW(opened.get(), name);
    }
}

bool KeyExists(HKEY root, const std::wstring& key) {
    RegistryKey opened;
    return OpenRegistryKey(root, key, KEY_QUERY_VALUE, opened) == ERROR_SUCCESS;
}

void DeleteKeyTree(HKEY root, const std::wstring& key) {
    if (!KeyExists(root, key)) {
        return;
    }
    // A key made read-only below would stop the removal: every key gets full access first.
    std::vector<std::wstring> keys{key};
    // The list grows while it is walked, so it is indexed; iterators would not survive push_back.
    // Parents come before children because a key must be opened up before its subkeys can be
    // listed: A, A\B, A\C, then A\B\D.
    for (std::size_t at = 0; at < keys.size(); ++at) {
        SetAccess(root, keys[at], kFullAccess);
        RegistryKey opened;
        if (OpenRegistryKey(root, keys[at], KEY_ENUMERATE_SUB_KEYS, opened) != ERROR_SUCCESS) {
            continue;
        }
        // A key name has at most 255 characters, so 256 leaves room for the null.
        std::array<wchar_t, 256> name{};
        for (DWORD index = 0;; ++index) {
            DWORD length = static_cast<DWORD>(name.size());
            if (RegEnumKeyExW(opened.get(), index, name.data(), &length, nullptr, nullptr, nullptr,
                              nullptr) != ERROR_SUCCESS) {
                break;
            }
            keys.push_back(keys[at] + L"\\" + std::wstring(name.data(), length));
        }
    }
    Check(RegDeleteTreeW(root, key.c_str()), "RegDeleteTreeW");
}

std::vector<std::string> RegistryPlacesHolding(std::string_view needle) {
    // An empty needle finds nothing, as Holds refuses it in both encodings.
    Search search{std::string(needle), AsBytes(Utf8ToWide(needle)), {}};
    search.Walk(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", L"");
    search.Walk(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", L"");
    return search.found;
}

LimitedKey::LimitedKey(HKEY root, std::wstring path, KeyAccess access)
    : m_root(root), m_path(std::move(path)) {
    RegistryKey key;
    Check(OpenRegistryKey(m_root, m_path, READ_CONTROL, key), "RegOpenKeyExW for READ_CONTROL");
    DWORD size = 0;
    // Called without a buffer just to learn the size; it is expected to fail, so its status is not
    // checked.
    RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, nullptr, &size);
    m_saved.resize(size);
    Check(RegGetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, m_saved.data(), &size),
          "RegGetKeySecurity");
    // Comes last, once the old list is saved: if an earlier step throws, the key is unchanged and
    // no destructor is needed. Handles already open keep their rights, as access is checked at the
    // open.
    SetAccess(m_root, m_path, AccessList(access));
}

// An exception leaving a destructor would end the test program, so a failure is recorded against
// the test instead.
LimitedKey::~LimitedKey() {
    try {
        SetAccessList(m_root, m_path, m_saved.data());
    } catch (const std::exception&) {
        ADD_FAILURE() << "the key's access list could not be put back";
    }
}

void LimitKey(HKEY root, const std::wstring& path, KeyAccess access) {
    SetAccess(root, path, AccessList(access));
}

// m_value is read through m_key, which is filled from the moved parameter. Members are initialised
// in the order of their declaration, so m_value must stay declared after m_key.
SavedValue::SavedValue(HKEY root, std::wstring key, const wchar_t* name)
    : m_root(root), m_key(std::move(key)), m_name(name),
      m_value(ReadStoredValue(m_root, m_key, name)) {}

SavedValue::~SavedValue() {
    // A value that was there gets its old type and bytes, and its key is made again if it has gone
    // meanwhile.
    if (m_value.found) {
        SetStoredValue(m_root, m_key, m_name.c_str(), m_value.type, m_value.data.data(),
                       m_value.data.size());
    } else {
        DeleteStoredValue(m_root, m_key, m_name.c_str());
    }
}

} // namespace morvex::testing
