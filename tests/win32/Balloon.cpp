#include "Balloon.h"

#include "common/windows/UniqueHandle.h"
#include "common/windows/WideText.h"

#include <commctrl.h>

#include <memory>

namespace morvex::testing {
namespace {

// One tool's description and room for its text, placed in the taskbar's process, where the
// balloon's window procedure reads and fills it.
struct ToolTextRequest {
    static constexpr std::size_t kChars = 512;
    TTTOOLINFOW tool;
    wchar_t text[kChars];
};

struct RemoteFree {
    HANDLE process;
    void operator()(void* memory) const { VirtualFreeEx(process, memory, 0, MEM_RELEASE); }
};

} // namespace

HWND ShownBalloon() {
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (IsWindowVisible(window) && std::wstring_view(name) == TOOLTIPS_CLASSW &&
                (GetWindowLongPtrW(window, GWL_STYLE) & TTS_BALLOON) != 0) {
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string BalloonText(HWND balloon) {
    DWORD processId = 0;
    GetWindowThreadProcessId(balloon, &processId);
    const UniqueHandle process(
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
    if (!process) {
        return {};
    }
    const std::unique_ptr<void, RemoteFree> remote(
        VirtualAllocEx(process.get(), nullptr, sizeof(ToolTextRequest), MEM_COMMIT | MEM_RESERVE,
                       PAGE_READWRITE),
        RemoteFree{process.get()});
    if (!remote) {
        return {};
    }
    auto* remoteRequest = static_cast<ToolTextRequest*>(remote.get());
    ToolTextRequest request{};
    // The taskbar's one tool in the balloon: its own window's, number 0.
    request.tool.cbSize = sizeof request.tool;
    request.tool.hwnd = FindWindowW(L"Shell_TrayWnd", nullptr);
    request.tool.lpszText = remoteRequest->text;
    if (WriteProcessMemory(process.get(), remote.get(), &request, sizeof request, nullptr) == 0) {
        return {};
    }
    SendMessageW(balloon, TTM_GETTEXTW, ToolTextRequest::kChars,
                 reinterpret_cast<LPARAM>(&remoteRequest->tool));
    if (ReadProcessMemory(process.get(), remote.get(), &request, sizeof request, nullptr) == 0) {
        return {};
    }
    request.text[ToolTextRequest::kChars - 1] = L'\0';
    return WideToUtf8(request.text);
}

} // namespace morvex::testing
