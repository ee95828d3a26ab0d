#include "app/windows/ModulePath.h"

#include <windows.h>

namespace morvex {

std::wstring ModulePath() {
    // A path cut to fit the buffer fills it whole: grow the buffer until the path fits (up to the
    // longest path Windows has).
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) {
            return {};
        }
        path.resize(path.size() * 2);
    }
}

} // namespace morvex
