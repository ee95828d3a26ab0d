/*
 * Gives each fixture object a new application name, "settings-test-1" first, and builds profile
 * and store on it.
 */
#include "SettingsFixture.h"

namespace morvex::testing {
namespace {

std::string NewApplicationName() {
    static int count = 0;
    return "settings-test-" + std::to_string(++count);
}

} // namespace

SettingsFixture::SettingsFixture()
    : m_name(NewApplicationName()), m_profile(m_name), m_store(m_name, m_profile.Location()) {}

} // namespace morvex::testing
