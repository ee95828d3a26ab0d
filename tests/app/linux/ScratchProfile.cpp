/*
 * Holds the profile as one .conf file in a temporary folder that goes with the object. Storing
 * replaces the whole file; reading searches its raw text and leaves quotes and escapes as they
 * stand.
 */
#include "ScratchProfile.h"

#include "AppTestSupport.h"

#include <filesystem>

namespace morvex::testing {

namespace fs = std::filesystem;

ScratchProfile::ScratchProfile(const std::string& applicationName)
    : m_folder(std::make_unique<TemporaryFolder>()),
      m_location((m_folder->Path() / "settings" / (applicationName + ".conf")).string()) {}

ScratchProfile::~ScratchProfile() = default;

std::string ScratchProfile::Shown() const {
    return m_location;
}

bool ScratchProfile::Exists() const {
    return fs::exists(m_location);
}

std::string ScratchProfile::Stored(std::string_view entry) const {
    const std::string text = ReadFile(m_location);
    const std::size_t group = text.find("[morvex]\n");
    if (group == std::string::npos) {
        return "<none>";
    }
    // The leading newline keeps "token" from matching the end of a longer name. For the first
    // entry it is the one that closes the group line.
    const std::string key = "\n" + std::string(entry) + "=";
    const std::size_t start = text.find(key, group);
    if (start == std::string::npos) {
        return "<none>";
    }
    // In "[morvex]\nhostname=a.example\n" start is 8 and the key 10 long, so the value begins at
    // 18. Without a closing newline substr stops at the end of the text.
    const std::size_t value = start + key.size();
    return text.substr(value, text.find('\n', value) - value);
}

void ScratchProfile::StorePlain(std::string_view token, std::string_view hostname) const {
    WriteFile(m_location, "[morvex]\ntoken=" + std::string(token) +
                              "\nhostname=" + std::string(hostname) + "\n");
}

void ScratchProfile::StoreNonText(std::string_view entry) const {
    // Unquoted, a comma makes a list.
    WriteFile(m_location, "[morvex]\n" + std::string(entry) + "=abc, def\n");
}

void ScratchProfile::RefuseWrites() const {
    // A folder where the file should be: nothing can replace it.
    fs::create_directories(m_location);
}

} // namespace morvex::testing
