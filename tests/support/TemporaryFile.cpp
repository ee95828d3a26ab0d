/*
 * Creates uniquely named files in the temporary folder and deletes them with their owner.
 */
#include "TemporaryFile.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <system_error>

namespace morvex::testing {

TemporaryFile::TemporaryFile(std::string_view content) : m_path(NewPath()) {
    std::ofstream(m_path, std::ios::binary) << content;
}

TemporaryFile::~TemporaryFile() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing from the destructor.
    std::filesystem::remove(m_path, ignored);
}

std::filesystem::path TemporaryFile::NewPath() {
    // Atomic, so threads calling at once get different numbers.
    static std::atomic<int> counter{0};
    return std::filesystem::temp_directory_path() /
           ("morvex-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
}

} // namespace morvex::testing
