/*
 * Reads, writes and searches files as raw bytes and runs child processes for the Linux tests.
 * RunHelper and CopyHelperTo take standard types and hand on to RunProcess and CopyHelper, which
 * work with Qt's strings.
 */
#include "AppTestSupport.h"

#include <QProcess>
#include <fstream>
#include <iterator>

namespace morvex::testing {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::vector<std::string> FilesContaining(const std::vector<std::filesystem::path>& roots,
                                         std::string_view needle) {
    std::vector<std::string> found;
    for (const auto& root : roots) {
        // With an error code, a root that is missing or cannot be walked ends its own walk without
        // throwing, and the next root is still searched.
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            // is_regular_file follows links, so links to files need the second check to be left
            // out.
            if (it->is_regular_file() && !it->is_symlink() &&
                ReadFile(it->path()).find(needle) != std::string::npos) {
                found.push_back(it->path().string());
            }
        }
    }
    return found;
}

ProcessResult RunProcess(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The child meets the end of its input at once instead of waiting for some.
    process.closeWriteChannel();
    ProcessResult result;
    // False after a minute or when the program could not start; the exit code counts only when
    // this is true. A child still running is killed when `process` is destroyed.
    result.finished = process.waitForFinished(60'000);
    // A child ended by a signal has no exit code of its own; -1 lies outside the 0 to 255 a Linux
    // program can return.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

QString HelperProgram() {
    return QString::fromUtf8(MORVEX_APP_TEST_HELPER);
}

QString CopyHelper(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(MORVEX_APP_TEST_HELPER, path,
                               std::filesystem::copy_options::overwrite_existing);
    // Replaces the whole mode, so the copy is 0700 whatever the helper's own mode is.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return ToQString(path);
}

std::filesystem::path HelperPath() {
    return MORVEX_APP_TEST_HELPER;
}

void CopyHelperTo(const std::filesystem::path& path) {
    CopyHelper(path);
}

ProcessResult RunHelper(const std::filesystem::path& program,
                        const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    return RunProcess(ToQString(program), list, QProcessEnvironment::systemEnvironment());
}

QString ToQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace morvex::testing
