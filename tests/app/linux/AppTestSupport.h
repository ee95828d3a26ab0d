#pragma once

#include "HelperProcess.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::testing {

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view text);

// The regular files under `roots` whose bytes contain `needle` anywhere.
std::vector<std::string> FilesContaining(const std::vector<std::filesystem::path>& roots,
                                         std::string_view needle);

// Runs `program` to its end (at most a minute) with `environment` and no input.
ProcessResult RunProcess(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment);

// The test helper program (app_test_helper), and a copy of it at `path`, made executable, to run
// it under another name or from another folder.
QString HelperProgram();
QString CopyHelper(const std::filesystem::path& path);

QString ToQString(const std::filesystem::path& path);

} // namespace morvex::testing
