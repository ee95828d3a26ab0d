#include "standin/RequestRecorder.h"

#include "standin/ControlRequests.h"

#include <optional>
#include <utility>

namespace morvex::standin {
namespace {

using httplib::Request;
using httplib::Response;

// The record of the request a worker thread is serving. httplib gives no place to keep it in the
// request, and each worker serves one request at a time.
struct PendingRecord {
    const void* owner = nullptr;
    bool control = false;  // control requests have no record
    RequestLog::Id id = 0; // 0: none yet (httplib refused the request before routing it)
    bool finished = false;
};
thread_local PendingRecord t_pending;

RequestRecord NewRecord(const Request& req, const std::string& listener, int status) {
    return {std::chrono::steady_clock::now(), std::chrono::system_clock::now(), listener,
            MaskToken(req.target), status};
}

} // namespace

RequestRecorder::RequestRecorder(std::mutex& mutex, RequestLog& log,
                                 std::function<void(const RequestRecord&)> finished)
    : m_mutex(mutex), m_log(log), m_finished(std::move(finished)) {}

void RequestRecorder::Attach(httplib::Server& server, const std::string& listener) {
    server.set_pre_routing_handler([this, listener](const Request& req, Response&) {
        Begin(req, listener);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // httplib calls this before writing any answer of status 400 or more, its own ones too.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([this, listener](const Request& req, Response& res) {
            Finish(req, res.status, listener);
            return httplib::Server::HandlerResponse::Unhandled;
        }));
    // Called after writing: only a fallback for answers no other hook has recorded.
    server.set_logger([this, listener](const Request& req, const Response& res) {
        Finish(req, res.status, listener);
        t_pending = PendingRecord{};
    });
}

void RequestRecorder::Begin(const Request& req, const std::string& listener) {
    t_pending = PendingRecord{this};
    if (req.path.starts_with(kControlPrefix)) {
        t_pending.control = true;
        return;
    }
    RequestRecord record = NewRecord(req, listener, 0);
    const std::lock_guard lock(m_mutex);
    t_pending.id = m_log.Add(std::move(record));
}

void RequestRecorder::Finish(const Request& req, int status, const std::string& listener,
                             std::string answer) {
    if (t_pending.owner != this) {
        t_pending = PendingRecord{this};
    }
    if (t_pending.control || t_pending.finished) {
        return;
    }
    t_pending.finished = true;
    std::optional<RequestRecord> finished;
    {
        const std::lock_guard lock(m_mutex);
        if (t_pending.id != 0) {
            finished = m_log.Finish(t_pending.id, status, std::move(answer));
        } else {
            finished = NewRecord(req, listener, status);
            finished->answer = std::move(answer);
            m_log.Add(*finished);
        }
    }
    if (finished) {
        m_finished(*finished);
    }
}

void RequestRecorder::NoteFault(const Fault& fault) {
    if (t_pending.owner == this && t_pending.id != 0) {
        m_log.NoteFault(t_pending.id, fault);
    }
}

} // namespace morvex::standin
