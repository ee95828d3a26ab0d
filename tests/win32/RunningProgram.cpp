#include "RunningProgram.h"

#include "WaitUntil.h"

#include <regex>
#include <sstream>

namespace morvex::testing {
namespace {

// Wine writes each line as: <thread>:trace:debugstr:OutputDebugStringA "<text>", the text's
// quotes, backslashes and bytes outside ASCII escaped.
std::string Unescaped(const std::string& text) {
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\' || at + 1 >= text.size()) {
            plain += text[at];
            continue;
        }
        const char next = text[++at];
        if (next == 'x' && at + 2 < text.size()) {
            plain += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else if (next == 'n') {
            plain += '\n';
        } else if (next == 't') {
            plain += '\t';
        } else {
            plain += next;
        }
    }
    return plain;
}

} // namespace

RunningProgram::RunningProgram() : m_process(std::filesystem::absolute(MORVEX_PROGRAM), {}) {}

ProgramWindow RunningProgram::Window(std::string_view title) const {
    return FindProgramWindow(Id(), title);
}

ProgramWindow RunningProgram::WaitForWindow(std::string_view title) const {
    ProgramWindow window;
    WaitUntil([&] {
        window = Window(title);
        return window && window.Visible();
    });
    return window;
}

std::optional<int> RunningProgram::ExitCode(std::chrono::milliseconds limit) {
    return m_process.ExitCode(limit);
}

std::vector<std::string> RunningProgram::DebugLines() const {
    std::vector<std::string> lines;
    std::istringstream error(m_process.ErrorSoFar());
    const std::regex trace(R"re(trace:debugstr:OutputDebugStringA "(.*)"$)re");
    for (std::string line; std::getline(error, line);) {
        std::smatch match;
        if (std::regex_search(line, match, trace)) {
            lines.push_back(Unescaped(match[1]));
        }
    }
    return lines;
}

} // namespace morvex::testing
