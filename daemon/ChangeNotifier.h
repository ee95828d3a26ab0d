#pragma once

#include "daemon/ChangeNotice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morvex::daemon {

// One line for the log: syslog's priority, the message, the host name it is about.
using NoticeLog =
    std::function<void(int priority, const std::string& message, const std::string& hostname)>;

// How long each step may take; the daemon uses the defaults.
struct NoticeTimings {
    std::chrono::milliseconds programLimit = std::chrono::seconds(30);
    // Between the tries of notify_url: one try more than there are pauses.
    std::vector<std::chrono::milliseconds> pauses = {std::chrono::seconds(5),
                                                     std::chrono::seconds(15)};
    std::chrono::seconds postTimeout = std::chrono::seconds(10);
};

// Tells one host name's program and webhook of its changes, one at a time and in order, on a
// thread of its own, so that neither ever holds up an update. Each outcome is one log line;
// neither the token (which it never has) nor notify_url's path, query or user info is in any.
class ChangeNotifier {
public:
    ChangeNotifier(NoticeSettings settings, NoticeLog log, NoticeTimings timings = {});
    // Ends a running program (as RunChangeProgram does at its limit) and a running POST, drops
    // what is queued and waits for the thread.
    ~ChangeNotifier();
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    // Queues `notice` and returns at once. Past a few waiting notices the oldest is dropped, with
    // a log line.
    void Notify(ChangeNotice notice);
    // Waits until every notice queued has been told (--once, which ends right after).
    void Finish();

private:
    void Run();
    void RunProgram(const ChangeNotice& notice);
    void Post(const ChangeNotice& notice);
    // False when the notifier stops before `pause` has passed.
    bool Pause(std::chrono::milliseconds pause);

    const NoticeSettings m_settings;
    const NoticeLog m_log;
    const NoticeTimings m_timings;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<ChangeNotice> m_queue;
    bool m_telling = false; // a notice taken from the queue is being told
    bool m_stopping = false;
    std::atomic<bool> m_cancel = false;
    std::thread m_thread;
};

// notify_url as the log may name it: its scheme and host, then "/...": its path, query and user
// info can hold the receiver's own secret.
std::string LoggedUrl(std::string_view url);

} // namespace morvex::daemon
