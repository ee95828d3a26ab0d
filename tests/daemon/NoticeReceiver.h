#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace morvex::testing {

// A webhook receiver on 127.0.0.1, in the test's own process: it records each request and answers
// with the statuses it was given, in turn (200 once they run out). Held, it keeps every request
// waiting until released.
class NoticeReceiver {
public:
    struct Request {
        std::string method;
        std::string target; // path and query
        std::string contentType;
        std::string body;
    };
    enum class Transport { Http, HttpsSelfSigned };

    explicit NoticeReceiver(std::vector<int> statuses = {}, Transport transport = Transport::Http);
    ~NoticeReceiver();
    NoticeReceiver(const NoticeReceiver&) = delete;
    NoticeReceiver& operator=(const NoticeReceiver&) = delete;

    // "http://127.0.0.1:PORT" (https for the self-signed one) followed by `rest`.
    std::string Url(const std::string& rest = "/") const;
    void Hold();
    void Release();
    std::vector<Request> Requests() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    std::vector<int> m_statuses;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

} // namespace morvex::testing
