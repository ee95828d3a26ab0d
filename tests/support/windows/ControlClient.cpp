/*
 * Sends one blocking WinHTTP GET and collects the whole answer. Each call opens its own session,
 * connection and request, so nothing is shared between calls. Failures to connect, to read the
 * body or to get status 200 all leave through Fail(), which names the path.
 */
#include "windows/ControlClient.h"

#include "service/windows/WinHttpHandles.h"

#include <array>
#include <stdexcept>

namespace morvex::testing {
namespace {

// Bounds a control request that gets no answer; the stand-in answers these at once.
constexpr int kPatienceMs = 10'000;

// Widens char by char without decoding, so it is right for ASCII only.
std::wstring Widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

[[noreturn]] void Fail(const std::string& path, const std::string& why) {
    throw std::runtime_error("stand-in control request " + path + ": " + why);
}

} // namespace

std::string ControlGet(const ServiceHost& host, const std::string& path) {
    // No proxy is used, so the request goes directly to the given host.
    const WinHttpHandle session(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY,
                                            WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    // Each handle is opened only if the one before it was, so an earlier failure shows up as a
    // null request below. The handles are destroyed in reverse order, the request first.
    const WinHttpHandle connection(
        session ? WinHttpConnect(session.get(), Widen(host.name).c_str(), host.port, 0) : nullptr);
    const WinHttpHandle request(
        connection ? WinHttpOpenRequest(connection.get(), L"GET", Widen(path).c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0)
                   : nullptr);
    DWORD patience = kPatienceMs;
    if (!request ||
        !WinHttpSetTimeouts(request.get(), kPatienceMs, kPatienceMs, kPatienceMs, kPatienceMs) ||
        !WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &patience,
                          sizeof patience) ||
        !WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr)) {
        Fail(path, "no answer (WinHTTP error " + std::to_string(GetLastError()) + ")");
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    // With the number flag, WinHTTP stores the status as a DWORD rather than as text.
    WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    std::string body;
    std::array<char, 16 * 1024> buffer{};
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(request.get(), buffer.data(), buffer.size(), &read)) {
            Fail(path, "the answer broke off");
        }
        // A successful read of zero bytes marks the end of the body.
        if (read == 0) {
            break;
        }
        body.append(buffer.data(), read);
    }
    if (status != 200) {
        Fail(path, "status " + std::to_string(status) + ": " + body);
    }
    return body;
}

} // namespace morvex::testing
