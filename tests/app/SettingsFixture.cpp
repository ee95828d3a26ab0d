#include "SettingsFixture.h"

#include "AppTestSupport.h"

namespace morvex::testing {
namespace {

std::string NewApplicationName() {
    static int count = 0;
    return "settings-test-" + std::to_string(++count);
}

} // namespace

SettingsFixture::SettingsFixture()
    : m_name(NewApplicationName()), m_file(m_folder.Path() / "settings" / (m_name + ".conf")),
      m_store(m_name, m_file.string()) {}

std::string SettingsFixture::Stored(const std::string& entry) const {
    const std::string text = ReadFile(m_file);
    const std::size_t group = text.find("[morvex]\n");
    if (group == std::string::npos) {
        return "<none>";
    }
    const std::size_t start = text.find("\n" + entry + "=", group);
    if (start == std::string::npos) {
        return "<none>";
    }
    const std::size_t value = start + entry.size() + 2;
    return text.substr(value, text.find('\n', value) - value);
}

} // namespace morvex::testing
