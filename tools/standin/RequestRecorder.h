#pragma once

#include "standin/RequestLog.h"
#include "standin/StandInService.h"

#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>

namespace morvex::standin {

// Keeps the log's record of each request the listeners serve, from routing to its status, and
// hands each finished record to `finished`. A record gets its status before the answer is written,
// so a client never sees an answer whose record is not final yet. Control requests get none.
class RequestRecorder {
public:
    // `mutex` guards `log`; `finished` is called without it.
    RequestRecorder(std::mutex& mutex, RequestLog& log,
                    std::function<void(const RequestRecord&)> finished);

    // Installs the hooks that begin a record when httplib routes a request, finish it before an
    // error answer, and finish what no handler did after writing.
    void Attach(httplib::Server& server, const std::string& listener);

    // Gives the record of the request this thread serves its status (0: none sent) and answer
    // text; the first call counts.
    void Finish(const httplib::Request& req, int status, const std::string& listener,
                std::string answer = {});
    // Notes `fault` on the record of the request this thread serves. The caller holds the mutex.
    void NoteFault(const Fault& fault);

private:
    void Begin(const httplib::Request& req, const std::string& listener);

    std::mutex& m_mutex;
    RequestLog& m_log;
    std::function<void(const RequestRecord&)> m_finished;
};

} // namespace morvex::standin
