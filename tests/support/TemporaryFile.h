#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace morvex::testing {

// A file holding `content` under the system's temporary folder, removed at the end.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string_view content);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    std::string Path() const { return m_path.string(); }

    // A path under the temporary folder that no other call gives, and where nothing is yet.
    static std::filesystem::path NewPath();

private:
    std::filesystem::path m_path;
};

} // namespace morvex::testing
