#include "service/HttpSession.h"

#include "service/HttpGet.h"
#include "service/windows/TransferFailureText.h"
#include "service/windows/WinHttpHandles.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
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

// How one step of an asynchronous request ended: the callback's status and, for a read, the bytes
// it brought, for a failure the error.
struct Completion {
    DWORD status = 0;
    DWORD value = 0;
};

// What one request's callbacks hand to the thread that waits for them. The request keeps it alive
// (`keep`) until WinHTTP says its handle is closing: an attempt that gave up on a step returns at
// once, and the step may still end later, reading into `buffer`.
class PendingRequest {
public:
    std::array<char, kReadSize> buffer{};
    std::shared_ptr<PendingRequest> keep;

    void Start() {
        const std::lock_guard guard(m_mutex);
        m_completion.reset();
    }

    void Complete(Completion completion) {
        const std::lock_guard guard(m_mutex);
        m_completion = completion;
        m_done.notify_all();
    }

    // How the step started last ended; nothing when the attempt's time ran out first.
    std::optional<Completion> Wait(Clock::time_point deadline) {
        std::unique_lock lock(m_mutex);
        m_done.wait_until(lock, deadline, [this] { return m_completion.has_value(); });
        return m_completion;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::optional<Completion> m_completion;
};

// On a thread of WinHTTP's. Only the request handle carries a context; the session's and the
// connection's call this with none.
void CALLBACK OnStatus(HINTERNET /*handle*/, DWORD_PTR context, DWORD status, LPVOID info,
                       DWORD length) {
    auto* const pending = reinterpret_cast<PendingRequest*>(context);
    if (pending == nullptr) {
        return;
    }
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        pending->Complete({status, 0});
        break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        pending->Complete({status, *static_cast<const DWORD*>(info)});
        break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        pending->Complete({status, length});
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        pending->Complete({status, static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError});
        break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING: {
        // The last call for the request: its state goes with it.
        const std::shared_ptr<PendingRequest> last = std::move(pending->keep);
        break;
    }
    default:
        break;
    }
}

constexpr DWORD kCallbacks = WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES;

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

// One step of the request: bounds the system's own waits by what is left, starts the step with
// `start` and waits for its end until the attempt's deadline. Nothing when it ended well.
template <typename Start>
std::optional<AttemptEnd> Step(HINTERNET request, PendingRequest& pending,
                               Clock::time_point deadline, Start start, DWORD& value) {
    const std::optional<int> left = Remaining(deadline);
    if (!left) {
        return TimedOut();
    }
    pending.Start();
    if (!LimitWaits(request, *left) || !start()) {
        return Failed(GetLastError());
    }
    const std::optional<Completion> completion = pending.Wait(deadline);
    if (!completion) {
        // The step goes on without us; closing the request ends it.
        return TimedOut();
    }
    if (completion->status == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR) {
        return Failed(completion->value);
    }
    value = completion->value;
    return std::nullopt;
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
AttemptEnd ReadBody(HINTERNET request, PendingRequest& pending, Clock::time_point deadline,
                    std::string& reply) {
    std::size_t total = 0;
    for (;;) {
        DWORD available = 0;
        if (auto end = Step(
                request, pending, deadline,
                [&] { return WinHttpQueryDataAvailable(request, nullptr) != FALSE; }, available)) {
            return *end;
        }
        if (available == 0) {
            break;
        }
        const DWORD wanted = std::min<DWORD>(available, pending.buffer.size());
        DWORD read = 0;
        if (auto end = Step(
                request, pending, deadline,
                [&] {
                    return WinHttpReadData(request, pending.buffer.data(), wanted, nullptr) !=
                           FALSE;
                },
                read)) {
            return *end;
        }
        if (read == 0) {
            break;
        }
        if (WriteReplyChunk(pending.buffer.data(), 1, read, &reply) != read) {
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
    // environment's. Asynchronous, so that one deadline bounds the whole attempt: the name, the
    // connection and the sending are one call, whose time-outs bound each of them on its own.
    WinHttpHandle session{WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                      WINHTTP_FLAG_ASYNC)};
};

HttpSession::HttpSession() : m_state(std::make_unique<State>()) {
    if (m_state->session && WinHttpSetStatusCallback(m_state->session.get(), OnStatus, kCallbacks,
                                                     0) == WINHTTP_INVALID_STATUS_CALLBACK) {
        m_state->session.reset();
    }
}

HttpSession::~HttpSession() = default;

AttemptEnd HttpSession::Attempt(const ServiceHost& host, const std::string& path,
                                std::string& reply, AddressFamily family) const {
    const Clock::time_point deadline = Clock::now() + kTransferTimeout;
    // WinHTTP resolves and connects by itself, with no say in the family; only the window's
    // choice, the system's, is offered here.
    if (family != AddressFamily::kAny) {
        return {.error = kFamilyNotOfferedText};
    }
    if (!m_state->session) {
        return {.error = kNoRequestHandleText};
    }
    const WinHttpHandle connection(
        WinHttpConnect(m_state->session.get(), Widen(host.name).c_str(), host.port, 0));
    const WinHttpHandle request(
        connection ? WinHttpOpenRequest(connection.get(), L"GET", Widen(path).c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0)
                   : nullptr);
    if (!request || !SetPlainRequest(request.get())) {
        return {.error = kNoRequestHandleText};
    }
    const auto pending = std::make_shared<PendingRequest>();
    auto context = reinterpret_cast<DWORD_PTR>(pending.get());
    if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
        return {.error = kNoRequestHandleText};
    }
    // From here the request's callbacks may use it, until its handle is closing.
    pending->keep = pending;
    DWORD unused = 0;
    if (auto end = Step(
            request.get(), *pending, deadline,
            [&] {
                return WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                          WINHTTP_NO_REQUEST_DATA, 0, 0, context) != FALSE;
            },
            unused)) {
        return *end;
    }
    if (auto end = Step(
            request.get(), *pending, deadline,
            [&] { return WinHttpReceiveResponse(request.get(), nullptr) != FALSE; }, unused)) {
        return *end;
    }
    return ReadBody(request.get(), *pending, deadline, reply);
}

} // namespace morvex
