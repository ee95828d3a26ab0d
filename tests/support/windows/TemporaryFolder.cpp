#include "TemporaryFolder.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <system_error>

namespace morvex::testing {

TemporaryFolder::TemporaryFolder() {
    // The user's own temporary folder; a name no other folder there has, made here or not at all.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path parent = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path =
            parent / ("morvex-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                      std::to_string(++counter) + "-" + std::to_string(GetTickCount64()));
        if (CreateDirectoryW(path.c_str(), nullptr) != FALSE) {
            m_path = path;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace morvex::testing
