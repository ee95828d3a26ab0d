#include "service/HttpSession.h"

#include "service/HttpGet.h"
#include "service/windows/TransferFailureText.h"
#include "service/windows/WinHttpHandles.h"

#include <algorithm>
#include <array>
#include <optional>

namespace morvex {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kReadSize = 16 * 1024; // libcurl's largest delivery

// Host names and paths are ASCII (the path percent-encoded): each byte widens to its own unit.
std::wstring Widen(std::string_view text) {
    return std::wstring(text.begin(), text.end());
}

AttemptEnd Failed(DWORD error) {
    return {.error = TransferFailureText(error)};
}

AttemptEnd TimedOut() {
    return Failed(ERROR_WINHTTP_TIMEOUT);
}

// What is left of the attempt's time, as WinHTTP takes a time-out; nothing once it is spent.
std::optional<int> Remaining(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
        return std::nullopt;
    }
    return static_cast<int>(left);
}

bool SetNumber(HINTERNET handle, DWORD option, DWORD value) {
    return WinHttpSetOption(handle, option, &value, sizeof value) != FALSE;
}

// As libcurl by default: no redirect followed, no cookies kept.
bool SetPlainRequest(HINTERNET request) {
    return SetNumber(request, WINHTTP_OPTION_REDIRECT_POLICY,
                     WINHTTP_OPTION_REDIRECT_POLICY_NEVER) &&
           SetNumber(request, WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_COOKIES);
}

// Bounds every wait that is still to come by what is left of the attempt. The wait for the reply's
// headers has an option of its own, the only one Wine honours for it.
bool LimitWaits(HINTERNET request, int left) {
    return WinHttpSetTimeouts(request, left, left, left, left) != FALSE &&
           SetNumber(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, static_cast<DWORD>(left));
}

std::optional<DWORD> NumberHeader(HINTERNET request, DWORD query) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (!WinHttpQueryHeaders(request, query | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &value, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return std::nullopt;
    }
    return value;
}

// Reads the body, one delivery for what each wait brought, until it ends or the time is spent.
AttemptEnd ReadBody(HINTERNET request, Clock::time_point deadline, std::string& reply) {
    std::array<char, kReadSize> buffer{};
    std::size_t total = 0;
    for (;;) {
        const std::optional<int> left = Remaining(deadline);
        if (!left) {
            return TimedOut();
        }
        DWORD available = 0;
        if (!LimitWaits(request, *left) || !WinHttpQueryDataAvailable(request, &available)) {
            return Failed(GetLastError());
        }
        if (available == 0) {
            break;
        }
        DWORD read = 0;
        const DWORD wanted = std::min<DWORD>(available, buffer.size());
        if (!WinHttpReadData(request, buffer.data(), wanted, &read)) {
            return Failed(GetLastError());
        }
        if (read == 0) {
            break;
        }
        if (WriteReplyChunk(buffer.data(), 1, read, &reply) != read) {
            return {.error = kReplyTooLargeText};
        }
        total += read;
    }
    // WinHTTP takes a connection closed before the declared length as the body's end.
    const std::optional<DWORD> declared = NumberHeader(request, WINHTTP_QUERY_CONTENT_LENGTH);
    if (declared && total < *declared) {
        return {.error = kPartialReplyText};
    }
    const std::optional<DWORD> status = NumberHeader(request, WINHTTP_QUERY_STATUS_CODE);
    if (!status) {
        return Failed(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    }
    return {.completed = true, .status = static_cast<long>(*status)};
}

} // namespace

struct HttpSession::State {
    // No user agent, as libcurl sends none; the system's proxy settings, as libcurl takes the
    // environment's.
    WinHttpHandle session{WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)};
};

HttpSession::HttpSession() : m_state(std::make_unique<State>()) {}

HttpSession::~HttpSession() = default;

AttemptEnd HttpSession::Attempt(const ServiceHost& host, const std::string& path,
                                std::string& reply) const {
    const Clock::time_point deadline = Clock::now() + kTransferTimeout;
    if (!m_state->session) {
        return {.error = kNoRequestHandleText};
    }
    const WinHttpHandle connection(
        WinHttpConnect(m_state->session.get(), Widen(host.name).c_str(), host.port, 0));
    const WinHttpHandle request(
        connection ? WinHttpOpenRequest(connection.get(), L"GET", Widen(path).c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0)
                   : nullptr);
    if (!request || !SetPlainRequest(request.get()) ||
        !LimitWaits(request.get(), static_cast<int>(milliseconds(kTransferTimeout).count()))) {
        return {.error = kNoRequestHandleText};
    }
    if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
        return Failed(GetLastError());
    }
    const std::optional<int> left = Remaining(deadline);
    if (!left) {
        return TimedOut();
    }
    if (!LimitWaits(request.get(), *left) || !WinHttpReceiveResponse(request.get(), nullptr)) {
        return Failed(GetLastError());
    }
    return ReadBody(request.get(), deadline, reply);
}

} // namespace morvex
