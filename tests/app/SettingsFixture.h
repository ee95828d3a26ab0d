#pragma once

#include "TemporaryFolder.h"
#include "app/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace morvex::testing {

// A settings store on a file of its own in a temporary folder, under an application name of its
// own (the keyring's entry), with the path of its file.
class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture();

    // A second store on the same file, as the next start of the program would make.
    SettingsStore Reopened() const { return SettingsStore(m_name, m_file.string()); }

    // The stored value of `entry` in the group `morvex`, read from the file itself; "<none>"
    // when the entry is not there.
    std::string Stored(const std::string& entry) const;

    TemporaryFolder m_folder;
    std::string m_name;
    std::filesystem::path m_file;
    SettingsStore m_store;
};

} // namespace morvex::testing
