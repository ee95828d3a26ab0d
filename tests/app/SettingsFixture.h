#pragma once

#include "ScratchProfile.h"
#include "app/SettingsStore.h"

#include <gtest/gtest.h>

#include <string>

namespace morvex::testing {

// A settings store on a scratch profile of its own, under an application name of its own (on
// Linux the keyring entry's).
class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture();

    // A second store on the same profile, as the next start of the program would make.
    SettingsStore Reopened() const { return SettingsStore(m_name, m_profile.Location()); }

    // The stored value of `entry` in the profile, read with the system's own means; "<none>" when
    // the entry is not there.
    std::string Stored(const std::string& entry) const { return m_profile.Stored(entry); }

    std::string m_name;
    ScratchProfile m_profile;
    SettingsStore m_store;
};

} // namespace morvex::testing
