#pragma once

#include "app/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace morvex::testing {

// A settings store under an application name of its own, in the temporary XDG_CONFIG_HOME that
// the test main set up, with the path of its file.
class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture();

    // The stored value of `entry` in the group `morvex`, read from the file itself; "<none>"
    // when the entry is not there.
    std::string Stored(const std::string& entry) const;

    std::string m_name;
    std::filesystem::path m_file;
    SettingsStore m_store;
};

} // namespace morvex::testing
