#include "HelperProcess.h"

#include "ChildProcess.h"

namespace morvex::testing {

std::filesystem::path HelperPath() {
    // The build's path with the drive Wine gives it (Z:), as Windows names the program.
    return std::filesystem::absolute(MORVEX_APP_TEST_HELPER);
}

void CopyHelperTo(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(HelperPath(), path,
                               std::filesystem::copy_options::overwrite_existing);
}

ProcessResult RunHelper(const std::filesystem::path& program,
                        const std::vector<std::string>& arguments) {
    ChildProcess child(program, arguments);
    child.CloseInput();
    return child.Finish();
}

} // namespace morvex::testing
