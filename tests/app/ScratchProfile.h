#pragma once

#include "TemporaryFolder.h"

#include <memory>
#include <string>
#include <string_view>

namespace morvex::testing {

// A settings profile of its own for one test, removed at the end: on Linux a settings file in a
// temporary folder, on Windows a key under HKEY_CURRENT_USER\Software\morvex-tests. What the
// tests put into it and read from it goes through the system's own means (the file's bytes, the
// registry calls), never through the store under test.
class ScratchProfile {
public:
    // A profile for `applicationName`, not there yet.
    explicit ScratchProfile(const std::string& applicationName);
    ~ScratchProfile();
    ScratchProfile(const ScratchProfile&) = delete;
    ScratchProfile& operator=(const ScratchProfile&) = delete;

    // What a SettingsStore takes as its location.
    const std::string& Location() const { return m_location; }
    // How a store on it names it (SettingsStore::Location()).
    std::string Shown() const;
    // Whether anything of the profile exists (the file; the key).
    bool Exists() const;

    // The value of `entry` as stored: the text of a text, the number of a number; "<none>" when
    // the entry is not there.
    std::string Stored(std::string_view entry) const;
    // Replaces the whole profile by the one an older set-up left: the two entries as plain texts.
    void StorePlain(std::string_view token, std::string_view hostname) const;
    // Makes `entry` hold something that is no text.
    void StoreNonText(std::string_view entry) const;
    // Makes every write to the profile fail.
    void RefuseWrites() const;

private:
    std::unique_ptr<TemporaryFolder> m_folder; // the settings file's, on Linux
    std::string m_location;
};

} // namespace morvex::testing
