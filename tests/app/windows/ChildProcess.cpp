/*
 * Starts a program with its standard input, output and error on pipes and lets a test talk to it.
 * One thread for each output pipe gathers text as it comes, so the child does not block on a full
 * pipe while the test waits for something else. ReadLine takes lines from the gathered output, and
 * Finish waits for the exit and returns all of it, lines already read included. A child that reads
 * its input to the end needs CloseInput before Finish.
 */
#include "ChildProcess.h"

#include "WaitUntil.h"
#include "common/windows/WideText.h"

#include <array>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace morvex::testing {
namespace {

constexpr DWORD kLimitMs = 60'000;

// One argument as the C runtime's command line parser gives it back: quoted when it holds a blank
// or a quote, a quote escaped, and backslashes doubled only where they come before a quote.
std::wstring Quoted(std::wstring_view argument) {
    // An empty argument gets quotes too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        return std::wstring(argument);
    }
    std::wstring quoted = L"\"";
    for (std::size_t at = 0;; ++at) {
        std::size_t backslashes = 0;
        while (at < argument.size() && argument[at] == L'\\') {
            ++at;
            ++backslashes;
        }
        if (at == argument.size()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[at] == L'"') {
            // One backslash before a quote becomes three: two stand for the backslash, the third
            // escapes the quote.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted += argument[at];
    }
    return quoted + L"\"";
}

// A pipe whose one end the child inherits.
struct Pipe {
    UniqueHandle read;
    UniqueHandle write;
};

// Both ends start out inheritable. If the child also held the write end of its own input, closing
// ours would never give it an end of file.
Pipe MakePipe(bool childReads) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherited, 0)) {
        throw std::runtime_error("CreatePipe failed");
    }
    Pipe pipe{UniqueHandle(read), UniqueHandle(write)};
    // Only the child's end is inherited.
    SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

} // namespace

struct ChildProcess::Output {
    explicit Output(UniqueHandle pipe) : m_pipe(std::move(pipe)) {
        m_reader = std::thread([this] {
            std::array<char, 4096> buffer{};
            DWORD read = 0;
            while (ReadFile(m_pipe.get(), buffer.data(), buffer.size(), &read, nullptr) &&
                   read > 0) {
                // Locked only after ReadFile returns, so Text never waits for the child to write.
                const std::lock_guard guard(m_mutex);
                m_text.append(buffer.data(), read);
            }
            const std::lock_guard guard(m_mutex);
            m_ended = true;
        });
    }
    // The join returns only when the pipe has ended, so the child must have exited or closed its
    // end before.
    ~Output() { m_reader.join(); }

    // The text so far, and whether the pipe has ended. The C runtime writes text with "\r\n"
    // line ends; they are given as "\n", as the same program writes them on Linux.
    std::string Text(bool& ended) const {
        const std::lock_guard guard(m_mutex);
        ended = m_ended;
        std::string text;
        for (std::size_t at = 0; at < m_text.size(); ++at) {
            // A '\r' that is last so far stays until its '\n' arrives: "ab\r" later becomes
            // "ab\n". Offsets just past a '\n' therefore remain valid between calls.
            if (!(m_text[at] == '\r' && at + 1 < m_text.size() && m_text[at + 1] == '\n')) {
                text += m_text[at];
            }
        }
        return text;
    }

    UniqueHandle m_pipe;
    mutable std::mutex m_mutex;
    std::string m_text;
    bool m_ended = false;
    std::thread m_reader;
};

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments) {
    Pipe input = MakePipe(true);
    Pipe output = MakePipe(false);
    Pipe error = MakePipe(false);

    std::wstring commandLine = Quoted(program.native());
    for (const std::string& argument : arguments) {
        commandLine += L" " + Quoted(Utf8ToWide(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.read.get();
    startup.hStdOutput = output.write.get();
    startup.hStdError = error.write.get();
    PROCESS_INFORMATION started{};
    // CreateProcessW may change the command line in place, so it gets a writable buffer.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &started)) {
        throw std::runtime_error("CreateProcess failed: " + std::to_string(GetLastError()));
    }
    CloseHandle(started.hThread);
    m_process.reset(started.hProcess);
    m_input = std::move(input.write);
    // The child's ends close here: each pipe ends when the child's copy does.
    m_out = std::make_unique<Output>(std::move(output.read));
    m_err = std::make_unique<Output>(std::move(error.read));
}

ChildProcess::~ChildProcess() {
    // A running child would keep its pipes open and block the joins in Output's destructor.
    if (WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT) {
        Kill();
    }
}

bool ChildProcess::ReadLine(std::string& line) {
    std::size_t end = std::string::npos;
    bool ended = false;
    WaitUntil(
        [&] {
            end = m_out->Text(ended).find('\n', m_lineStart);
            return end != std::string::npos || ended;
        },
        std::chrono::milliseconds(kLimitMs));
    const std::string text = m_out->Text(ended);
    end = text.find('\n', m_lineStart);
    // The output ended or the limit passed without a whole line; an unfinished one is left for
    // Finish.
    if (end == std::string::npos) {
        return false;
    }
    line = text.substr(m_lineStart, end - m_lineStart);
    // With "first\nsecond\n" and a start of 0, the '\n' is at 5 and the next line starts at 6.
    m_lineStart = end + 1;
    return true;
}

void ChildProcess::CloseInput() {
    m_input.reset();
}

void ChildProcess::Kill() {
    TerminateProcess(m_process.get(), 1);
    // TerminateProcess only begins the termination, so the exit is waited for.
    WaitForSingleObject(m_process.get(), kLimitMs);
}

ProcessResult ChildProcess::Finish() {
    ProcessResult result;
    result.finished = WaitForSingleObject(m_process.get(), kLimitMs) == WAIT_OBJECT_0;
    if (!result.finished) {
        Kill();
    }
    DWORD code = 0;
    if (GetExitCodeProcess(m_process.get(), &code)) {
        result.exitCode = static_cast<int>(code);
    }
    bool ended = false;
    // The process can be gone before the threads have read what is left in the pipes.
    WaitUntil([&] {
        bool errorEnded = false;
        m_err->Text(errorEnded);
        m_out->Text(ended);
        return ended && errorEnded;
    });
    result.out = m_out->Text(ended);
    result.err = m_err->Text(ended);
    return result;
}

} // namespace morvex::testing
