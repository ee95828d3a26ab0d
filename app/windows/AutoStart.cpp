// The auto-start entry is the Run value "morvex": the machine-wide one, which Windows starts at
// every user's logon, and, for a copy that cannot write that one, the user's own, unless the
// machine-wide one starts a copy already.
#include "app/AutoStart.h"

#include "app/windows/ModulePath.h"
#include "app/windows/Registry.h"
#include "common/DebugPrint.h"

#include <string>
#include <string_view>

namespace morvex {
namespace {

constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kRunValue = L"morvex";

// The command a Run value holds: the executable's path in quotes. Unquoted, a path with a blank
// ("C:\Program Files\...") is first tried cut at the blank, which starts C:\Program.exe if there
// is such a file.
std::wstring RunCommand(std::wstring_view executable) {
    return L"\"" + std::wstring(executable) + L"\"";
}

std::wstring Expanded(const std::wstring& text) {
    const DWORD length = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (length == 0) {
        return text;
    }
    std::wstring expanded(length, L'\0');
    if (ExpandEnvironmentStringsW(text.c_str(), expanded.data(), length) != length) {
        return text;
    }
    expanded.resize(length - 1);
    return expanded;
}

// Whether a Run value starts a program: its command, quoted or not, names a file that is there.
// (Ours never has arguments.)
bool StartsAProgram(const RegistryValue& value) {
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) {
        return false;
    }
    std::wstring command = RegistryText(value);
    if (value.type == REG_EXPAND_SZ) {
        command = Expanded(command);
    }
    if (command.size() >= 2 && command.front() == L'"' && command.back() == L'"') {
        command = command.substr(1, command.size() - 2);
    }
    const DWORD attributes = GetFileAttributesW(command.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The machine-wide value, as every set-up has written it. It needs an administrator: a copy run
// as the user is refused the key. The registry calls give their error instead of setting the
// thread's last error, so the lines carry the error they gave.
void WriteMachineValue(const std::wstring& command) {
    RegistryKey key;
    const LSTATUS opened = OpenRegistryKey(HKEY_LOCAL_MACHINE, kRunKey, KEY_SET_VALUE, key);
    if (opened != ERROR_SUCCESS) {
        DebugPrint("RegOpenKeyEx Failed %d", static_cast<int>(opened));
        return;
    }
    const LSTATUS written = WriteRegistryText(key.get(), kRunValue, command);
    if (written != ERROR_SUCCESS) {
        DebugPrint("RegSetValueExA Failed %d", static_cast<int>(written));
        return;
    }
    DebugPrint("RegSetValueExA  ok");
}

bool MachineValueStartsAProgram() {
    RegistryKey key;
    RegistryValue value;
    return OpenRegistryKey(HKEY_LOCAL_MACHINE, kRunKey, KEY_QUERY_VALUE, key) == ERROR_SUCCESS &&
           ReadRegistryValue(key.get(), kRunValue, value) == ERROR_SUCCESS && StartsAProgram(value);
}

// The user's value names this executable unless the machine-wide one already starts a copy (this
// one, or an installed one run with the same settings), in which case it goes: Windows starts
// both at logon, and the second copy would only find the first and say so in a message box.
void SettleUserValue(const std::wstring& command) {
    const bool machineStartsIt = MachineValueStartsAProgram();
    RegistryKey key;
    const LSTATUS opened = CreateRegistryKey(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE, key);
    if (opened != ERROR_SUCCESS) {
        DebugPrint("HKCU Run RegCreateKeyExW Failed %d", static_cast<int>(opened));
        return;
    }
    if (machineStartsIt) {
        const LSTATUS removed = RegDeleteValueW(key.get(), kRunValue);
        if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) {
            DebugPrint("HKCU Run RegDeleteValueW Failed %d", static_cast<int>(removed));
        }
        return;
    }
    const LSTATUS written = WriteRegistryText(key.get(), kRunValue, command);
    if (written != ERROR_SUCCESS) {
        DebugPrint("HKCU Run RegSetValueExW Failed %d", static_cast<int>(written));
    }
}

} // namespace

void RegisterAutoStart() {
    const std::wstring executable = ModulePath();
    if (executable.empty()) {
        return;
    }
    const std::wstring command = RunCommand(executable);
    WriteMachineValue(command);
    SettleUserValue(command);
}

} // namespace morvex
