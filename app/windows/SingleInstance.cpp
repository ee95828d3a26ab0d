#include "app/SingleInstance.h"

#include "common/windows/UniqueHandle.h"

#include <cstdio>

namespace morvex {
namespace {

constexpr const wchar_t* kMutexName = L"morvex";

// The mutex this process owns; Windows releases it when the process ends, however it ends.
UniqueHandle& HeldMutex() {
    static UniqueHandle mutex;
    return mutex;
}

} // namespace

bool IsFirstInstance() {
    UniqueHandle mutex(CreateMutexW(nullptr, TRUE, kMutexName));
    const DWORD error = GetLastError();
    if (!mutex) {
        std::fprintf(stderr, "CreateMutex failed: %lu\n", error);
        return false;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        return false;
    }
    HeldMutex() = std::move(mutex);
    return true;
}

} // namespace morvex
