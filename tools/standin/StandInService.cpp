#include "standin/StandInService.h"

#include "standin/ApiAnswers.h"
#include "standin/ControlRequests.h"
#include "standin/Dyndns2Answers.h"
#include "standin/FaultQueue.h"
#include "standin/FaultResponses.h"
#include "standin/HomePage.h"
#include "standin/RequestLog.h"
#include "standin/RequestLogText.h"
#include "standin/RequestRecorder.h"
#include "standin/StopSignal.h"

#include <httplib.h>
#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <future>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace morvex::standin {
namespace {

using httplib::Request;
using httplib::Response;

// Small limits: a stand-in only ever sees short GET requests, and junk must not cost much.
constexpr std::size_t kPayloadMaxLength = 64 * 1024;
constexpr time_t kReadTimeoutSeconds = 5;
constexpr time_t kWriteTimeoutSeconds = 5;
// httplib keeps a worker on an idle kept-alive connection this long, and Stop waits for it.
constexpr time_t kKeepAliveSeconds = 1;
// Every hanging answer holds a worker; httplib's default of 8 runs out in hang-heavy tests.
constexpr std::size_t kWorkersPerListener = 16;
constexpr std::chrono::seconds kStartTimeout{10};

std::string ListenerName(const Endpoint& endpoint) {
    return endpoint.address + ":" + std::to_string(endpoint.port);
}

// Writing to a connection the client has closed raises SIGPIPE, which would end the process;
// blocked, the write just fails. httplib's workers inherit the mask of the listening thread.
void BlockSigpipe() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// Settings that must be in place before binding.
void Configure(httplib::Server& server) {
    server.set_payload_max_length(kPayloadMaxLength);
    server.set_read_timeout(kReadTimeoutSeconds, 0);
    server.set_write_timeout(kWriteTimeoutSeconds, 0);
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    // Pieces of a body must leave one by one, not wait for the previous one's ACK.
    server.set_tcp_nodelay(true);
    // httplib's default adds SO_REUSEPORT, which lets a second service bind the same port and
    // silently take half its requests. SO_REUSEADDR alone still allows a quick restart.
    server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

} // namespace

struct StandInService::Impl {
    struct Listener {
        std::string name;
        httplib::Server server;
        std::promise<void> running;
        std::thread thread;
    };

    explicit Impl(std::vector<Account> accounts) : m_accounts(std::move(accounts)) {}

    Endpoint Listen(const Endpoint& endpoint);
    void Route(Listener& listener);
    void ServeApi(ApiKind kind, const Request& req, Response& res, const std::string& listener);
    void ServeNicUpdate(const Request& req, Response& res, const std::string& listener);
    void ServeFaultOrder(const Request& req, Response& res);
    void Notify(const RequestRecord& record);

    const std::vector<Account> m_accounts;
    StopSignal m_stop;

    mutable std::mutex m_mutex; // guards m_faults, m_log and m_nicUpdates
    FaultQueue m_faults;
    RequestLog m_log;
    NicUpdates m_nicUpdates;
    RequestRecorder m_recorder{m_mutex, m_log,
                               [this](const RequestRecord& record) { Notify(record); }};

    std::mutex m_observerMutex; // also keeps observer calls from overlapping
    RequestObserver m_observer;

    std::vector<std::unique_ptr<Listener>> m_listeners; // only Start and Stop touch it
};

Endpoint StandInService::Impl::Listen(const Endpoint& endpoint) {
    auto listener = std::make_unique<Listener>();
    Configure(listener->server);
    errno = 0;
    const int port =
        endpoint.port == 0
            ? listener->server.bind_to_any_port(endpoint.address)
            : (listener->server.bind_to_port(endpoint.address, endpoint.port) ? endpoint.port : -1);
    if (port <= 0) {
        const int error = errno;
        throw std::runtime_error("cannot listen on " + ListenerName(endpoint) +
                                 (error != 0 ? ": " + std::generic_category().message(error) : ""));
    }
    const Endpoint bound{endpoint.address, static_cast<std::uint16_t>(port)};
    listener->name = ListenerName(bound);
    Route(*listener);

    auto running = listener->running.get_future();
    Listener& started = *m_listeners.emplace_back(std::move(listener));
    started.thread = std::thread([&server = started.server] {
        BlockSigpipe();
        server.listen_after_bind();
    });
    // httplib's stop() does nothing until the server runs, so Stop right after Start would
    // otherwise leave the thread listening for ever.
    if (running.wait_for(kStartTimeout) != std::future_status::ready) {
        throw std::runtime_error("listener " + started.name + " did not start");
    }
    return bound;
}

void StandInService::Impl::Route(Listener& listener) {
    httplib::Server& server = listener.server;
    const std::string name = listener.name;
    // httplib asks for its worker pool once it runs and just before it accepts connections,
    // which is the moment Start waits for.
    server.new_task_queue = [&listener] {
        auto pool = std::make_unique<httplib::ThreadPool>(kWorkersPerListener);
        listener.running.set_value();
        return pool.release(); // httplib takes ownership
    };

    m_recorder.Attach(server, name);

    server.Get(std::string(kUpdatePath), [this, name](const Request& req, Response& res) {
        ServeApi(ApiKind::Update, req, res, name);
    });
    server.Get(std::string(kStatusPath), [this, name](const Request& req, Response& res) {
        ServeApi(ApiKind::Status, req, res, name);
    });
    // The dyndns2-style endpoints take no faults: they serve other clients, for comparison.
    server.Get(std::string(kCheckIpPath), [this, name](const Request& req, Response& res) {
        res.set_content(CheckIpPage(req.remote_addr), "text/html");
        m_recorder.Finish(req, 200, name);
    });
    server.Get(std::string(kNicUpdatePath),
               [this, name](const Request& req, Response& res) { ServeNicUpdate(req, res, name); });
    server.Get("/", [this, name](const Request& req, Response& res) {
        res.set_content(HomePage(m_accounts), "text/html; charset=utf-8");
        m_recorder.Finish(req, 200, name);
    });

    server.Get("/standin/fault",
               [this](const Request& req, Response& res) { ServeFaultOrder(req, res); });
    server.Get("/standin/clear", [this](const Request&, Response& res) {
        {
            const std::lock_guard lock(m_mutex);
            m_faults.Clear();
            m_log.Clear();
        }
        res.set_content("ok", "text/plain");
    });
    // Each half of a clear alone, for a client that keeps the other: a test's log across a
    // fault's end, or its faults across a look at the log.
    server.Get("/standin/clear-faults", [this](const Request&, Response& res) {
        {
            const std::lock_guard lock(m_mutex);
            m_faults.Clear();
        }
        res.set_content("ok", "text/plain");
    });
    server.Get("/standin/clear-requests", [this](const Request&, Response& res) {
        {
            const std::lock_guard lock(m_mutex);
            m_log.Clear();
        }
        res.set_content("ok", "text/plain");
    });
    server.Get("/standin/requests", [this](const Request&, Response& res) {
        std::vector<RequestRecord> records;
        {
            const std::lock_guard lock(m_mutex);
            records = m_log.Records();
        }
        res.set_content(RecordsJson(records), "application/json");
    });
}

void StandInService::Impl::ServeApi(ApiKind kind, const Request& req, Response& res,
                                    const std::string& listener) {
    const std::string token = req.get_param_value("token");
    const std::string hostname = req.get_param_value("hostname");
    std::string body = NormalAnswer(kind, m_accounts, {token, hostname, req.remote_addr});
    std::optional<Fault> fault;
    {
        const std::lock_guard lock(m_mutex);
        fault = m_faults.Take(listener);
        if (fault) {
            m_recorder.NoteFault(*fault);
        }
    }
    const bool inFull = AnswersInFull(fault);
    if (!inFull) {
        m_recorder.Finish(req, 0, listener);
    }
    Respond(fault, std::move(body), res, m_stop);
    if (inFull) {
        m_recorder.Finish(req, res.status == -1 ? 200 : res.status, listener);
    }
}

void StandInService::Impl::ServeNicUpdate(const Request& req, Response& res,
                                          const std::string& listener) {
    NicUpdateQuery query;
    query.password = BasicAuthPassword(req.get_header_value("Authorization"));
    if (req.has_param("hostname")) {
        query.hostname = req.get_param_value("hostname");
    }
    const std::string myip = req.get_param_value("myip");
    query.myip = myip;
    query.callerAddress = req.remote_addr;
    std::string answer;
    {
        const std::lock_guard lock(m_mutex);
        answer = m_nicUpdates.Answer(m_accounts, query);
    }
    res.set_content(answer, "text/plain");
    m_recorder.Finish(req, 200, listener, std::move(answer));
}

void StandInService::Impl::ServeFaultOrder(const Request& req, Response& res) {
    try {
        const FaultOrder order = ParseFaultOrder(req.params);
        {
            const std::lock_guard lock(m_mutex);
            m_faults.Push(order.fault, order.count, order.listener);
        }
        res.set_content("ok", "text/plain");
    } catch (const std::invalid_argument& error) {
        res.status = 400;
        res.set_content(std::string(error.what()) + "\n", "text/plain");
    }
}

void StandInService::Impl::Notify(const RequestRecord& record) {
    const std::lock_guard lock(m_observerMutex);
    if (!m_observer) {
        return;
    }
    try {
        m_observer(record);
    } catch (...) {
        // It runs on an httplib worker, where an escaping exception would end the process.
    }
}

StandInService::StandInService(std::vector<Account> accounts)
    : m_impl(std::make_unique<Impl>(std::move(accounts))) {}

StandInService::~StandInService() {
    Stop();
}

std::vector<Endpoint> StandInService::Start(const std::vector<Endpoint>& endpoints) {
    if (!m_impl->m_listeners.empty()) {
        throw std::logic_error("the stand-in service is already running");
    }
    m_impl->m_stop.Reset();
    std::vector<Endpoint> bound;
    try {
        for (const Endpoint& endpoint : endpoints) {
            bound.push_back(m_impl->Listen(endpoint));
        }
    } catch (...) {
        Stop();
        throw;
    }
    return bound;
}

void StandInService::Stop() {
    m_impl->m_stop.RequestStop();
    for (const auto& listener : m_impl->m_listeners) {
        listener->server.stop();
    }
    for (const auto& listener : m_impl->m_listeners) {
        if (listener->thread.joinable()) {
            listener->thread.join();
        }
    }
    m_impl->m_listeners.clear();
}

void StandInService::InjectFault(const Fault& fault, int count, const std::string& listener) {
    if (count < 1) {
        throw std::invalid_argument("a fault must serve at least one request");
    }
    if (const std::string problem = FaultProblem(fault); !problem.empty()) {
        throw std::invalid_argument("invalid fault: " + problem);
    }
    const std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_faults.Push(fault, count, listener);
}

void StandInService::ClearFaults() {
    const std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_faults.Clear();
}

std::vector<RequestRecord> StandInService::Requests() const {
    const std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_log.Records();
}

void StandInService::ClearRequests() {
    const std::lock_guard lock(m_impl->m_mutex);
    m_impl->m_log.Clear();
}

void StandInService::SetRequestObserver(RequestObserver observer) {
    const std::lock_guard lock(m_impl->m_observerMutex);
    m_impl->m_observer = std::move(observer);
}

} // namespace morvex::standin
