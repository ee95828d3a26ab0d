/*
 * Gives a test a settings key of its own under HKEY_CURRENT_USER and removes it at the end. The
 * constructor only picks the name and clears leftovers; the key appears with the first write. The
 * entries stand in the subkey morvex, which the Store methods fill and Stored reads back, past the
 * settings store itself.
 */
#include "ScratchProfile.h"

#include "RegistryTestSupport.h"
#include "common/windows/WideText.h"

#include <algorithm>
#include <atomic>

namespace morvex::testing {
namespace {

constexpr const wchar_t* kTestKeys = L"Software\\morvex-tests";

std::wstring EntriesKey(const std::string& location) {
    return Utf8ToWide(location) + L"\\morvex";
}

} // namespace

ScratchProfile::ScratchProfile(const std::string& applicationName) {
    // Test programs run side by side: each process has keys of its own.
    static std::atomic<int> counter{0};
    // In process 4242 the first profile, named "deep", gets the key 4242-1-deep.
    m_location = WideToUtf8(kTestKeys) + "\\" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(++counter) + "-" + applicationName;
    // Windows uses process numbers again, so an earlier run that was cut short may have left a key
    // of this name.
    DeleteKeyTree(HKEY_CURRENT_USER, Utf8ToWide(m_location));
}

// RegDeleteKeyW refuses a key that has subkeys, so the shared parent stays while another profile
// uses it, and the result is ignored.
ScratchProfile::~ScratchProfile() {
    DeleteKeyTree(HKEY_CURRENT_USER, Utf8ToWide(m_location));
    // Gone once the last test's key is.
    RegDeleteKeyW(HKEY_CURRENT_USER, kTestKeys);
}

std::string ScratchProfile::Shown() const {
    return "HKEY_CURRENT_USER\\" + m_location + "\\morvex";
}

bool ScratchProfile::Exists() const {
    return KeyExists(HKEY_CURRENT_USER, Utf8ToWide(m_location));
}

// Gives a printable answer for each type, so that a comparison shows what was found: the number 1
// gives "1", 20 bytes of REG_BINARY give "<type 3, 20 bytes>".
std::string ScratchProfile::Stored(std::string_view entry) const {
    const StoredValue value =
        ReadStoredValue(HKEY_CURRENT_USER, EntriesKey(m_location), Utf8ToWide(entry).c_str());
    if (!value.found) {
        return "<none>";
    }
    if (value.type == REG_SZ) {
        return value.Text();
    }
    if (value.type == REG_DWORD && value.data.size() == sizeof(DWORD)) {
        DWORD number = 0;
        std::copy_n(value.data.begin(), sizeof number, reinterpret_cast<BYTE*>(&number));
        return std::to_string(number);
    }
    return "<type " + std::to_string(value.type) + ", " + std::to_string(value.data.size()) +
           " bytes>";
}

// The old key goes first, so that just these two entries remain, both as plain REG_SZ.
void ScratchProfile::StorePlain(std::string_view token, std::string_view hostname) const {
    DeleteKeyTree(HKEY_CURRENT_USER, Utf8ToWide(m_location));
    SetStoredText(HKEY_CURRENT_USER, EntriesKey(m_location), L"token", token);
    SetStoredText(HKEY_CURRENT_USER, EntriesKey(m_location), L"hostname", hostname);
}

void ScratchProfile::StoreNonText(std::string_view entry) const {
    const DWORD number = 7;
    SetStoredValue(HKEY_CURRENT_USER, EntriesKey(m_location), Utf8ToWide(entry).c_str(), REG_DWORD,
                   &number, sizeof number);
}

void ScratchProfile::RefuseWrites() const {
    RegistryKey key;
    // The key must exist before its access list can be set. What it already holds stays readable.
    CreateRegistryKey(HKEY_CURRENT_USER, EntriesKey(m_location), KEY_READ, key);
    LimitKey(HKEY_CURRENT_USER, EntriesKey(m_location), KeyAccess::ReadOnly);
}

} // namespace morvex::testing
