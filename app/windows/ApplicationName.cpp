/*
 * Gives the running program's full path and its base name in UTF-8, the name worked out once and
 * then kept.
 */
#include "app/ApplicationName.h"

#include "app/windows/ModulePath.h"
#include "common/windows/WideText.h"

namespace morvex {

std::string ExecutablePath() {
    return WideToUtf8(ModulePath());
}

std::string ApplicationName() {
    static const std::string name = [] {
        const std::wstring path = ModulePath();
        // Without a separator npos + 1 wraps to 0 and the whole path is kept; an empty path ends
        // in the default name.
        std::wstring file = path.substr(path.find_last_of(L"\\/") + 1);
        // The base name: without its extension (morvex.exe is "morvex").
        const std::size_t dot = file.rfind(L'.');
        // A leading dot is no extension: ".exe" stays whole.
        if (dot != std::wstring::npos && dot > 0) {
            file.resize(dot);
        }
        return file.empty() ? std::string(kDefaultApplicationName) : WideToUtf8(file);
    }();
    return name;
}

} // namespace morvex
