/*
 * Tells address changes to the user's program and webhook on a thread of its own, so Notify() does
 * not wait for either. Notify() queues a notice; Run() takes one at a time, runs the program to
 * its end and then posts. m_mutex guards the queue, m_stopping and m_telling; m_wake signals work
 * or the stop, m_idle the end of a notice. m_log is called from the notifying thread and from this
 * one, without the mutex held.
 */
#include "daemon/ChangeNotifier.h"

#include "common/ThreadName.h"
#include "daemon/ChangeProgram.h"
#include "daemon/NoticeBody.h"
#include "daemon/NoticePost.h"

#include <syslog.h>

#include <optional>
#include <utility>

namespace morvex::daemon {
namespace {

// Notices waiting behind the one being told; changes that pile up beyond are old news.
constexpr std::size_t kMostWaiting = 4;

// 5000 ms gives "5 s", 1500 ms stays "1500 ms".
std::string Duration(std::chrono::milliseconds duration) {
    if (duration.count() % 1000 == 0) {
        return std::to_string(duration.count() / 1000) + " s";
    }
    return std::to_string(duration.count()) + " ms";
}

} // namespace

// Keeps only scheme and host, as the user part, path and query of a webhook's URL may hold
// secrets.
std::string LoggedUrl(std::string_view url) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        return "(not a URL)";
    }
    const std::size_t authorityStart = schemeEnd + 3;
    std::string_view authority = url.substr(authorityStart);
    // Cut first, so that an '@' or ':' in the path or query is not taken for the authority's.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // The last '@' counts: "u:p@q@host" leaves "host", with no piece of the password.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    // The port goes too; a bracketed IPv6 address keeps its colons.
    const std::size_t bracket = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        authority = authority.substr(0, colon);
    }
    return std::string(url.substr(0, schemeEnd)) + "://" + std::string(authority) + "/...";
}

// Run() may start before the constructor returns and uses the other members, so m_thread must be
// declared after them: members are built in declaration order.
ChangeNotifier::ChangeNotifier(NoticeSettings settings, NoticeLog log, NoticeTimings timings)
    : m_settings(std::move(settings)), m_log(std::move(log)), m_timings(std::move(timings)),
      m_thread([this] { Run(); }) {}

// Notices still waiting are dropped. m_stopping changes under the mutex so that Run() cannot miss
// it between its test and its sleep; m_cancel is what a running program or post is given to watch.
// Both must be set before the join.
ChangeNotifier::~ChangeNotifier() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_cancel = true;
    m_wake.notify_all();
    m_thread.join();
}

void ChangeNotifier::Notify(ChangeNotice notice) {
    std::optional<ChangeNotice> dropped;
    {
        const std::lock_guard lock(m_mutex);
        // With A, B, C and D waiting, E pushes out A, the oldest, whichever host it belongs to.
        if (m_queue.size() >= kMostWaiting) {
            dropped = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_queue.push_back(std::move(notice));
    }
    m_wake.notify_all();
    // Logged after the lock is released, so a slow log does not hold up the thread.
    if (dropped) {
        m_log(LOG_WARNING,
              "changes for " + dropped->hostname + " pile up: the one to " + dropped->address +
                  " at " + NoticeTime(dropped->time) + " is not told",
              dropped->hostname);
    }
}

void ChangeNotifier::Run() {
    NameThisThread("morvexd-notice");
    for (;;) {
        ChangeNotice notice;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping) {
                return;
            }
            notice = std::move(m_queue.front());
            m_queue.pop_front();
            // Set under the same lock as the removal; otherwise Finish() could see an empty queue
            // and return while this notice is still untold.
            m_telling = true;
        }
        if (!m_settings.program.empty()) {
            RunProgram(notice);
        }
        if (!m_settings.url.empty() && !m_cancel) {
            Post(notice);
        }
        const std::lock_guard lock(m_mutex);
        m_telling = false;
        m_idle.notify_all();
    }
}

// Sets no time limit of its own, and notices queued meanwhile prolong the wait. A stop ends it
// with notices possibly untold.
void ChangeNotifier::Finish() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_stopping || (m_queue.empty() && !m_telling); });
}

void ChangeNotifier::RunProgram(const ChangeNotice& notice) {
    const ProgramEnd end =
        RunChangeProgram(m_settings.program, notice, m_timings.programLimit, &m_cancel);
    std::string message = "on_change " + m_settings.program + " for " + notice.hostname + ": ";
    int priority = LOG_WARNING;
    // The order decides which cause is named: an exit code is reported even during a stop, and a
    // signal only when neither the limit nor the stop explains the end.
    if (!end.error.empty()) {
        message += "could not be started: " + end.error;
    } else if (end.timedOut) {
        message += "ended after " + Duration(m_timings.programLimit);
    } else if (end.code) {
        message += "exited with " + std::to_string(*end.code);
        if (*end.code == 0) {
            priority = LOG_INFO;
        }
    } else if (m_cancel) {
        message += "ended as morvexd stops";
    } else if (end.signal) {
        message += "killed by signal " + std::to_string(*end.signal);
    }
    if (end.error.empty() && !end.firstLine.empty()) {
        message += ": " + end.firstLine;
    }
    m_log(priority, message, notice.hostname);
}

void ChangeNotifier::Post(const ChangeNotice& notice) {
    const NoticeBody body = MakeNoticeBody(m_settings.body, notice);
    // Two pauses make three tries, and no pauses make one.
    const std::size_t tries = m_timings.pauses.size() + 1;
    for (std::size_t attempt = 0; attempt < tries; ++attempt) {
        const PostEnd end = PostNotice(m_settings.url, body, m_timings.postTimeout, &m_cancel);
        if (end.delivered) {
            m_log(LOG_INFO,
                  "notify_url: delivered for " + notice.hostname + " (status " +
                      std::to_string(end.status) + ")",
                  notice.hostname);
            return;
        }
        // A try that fails once the stop has begun is neither logged nor repeated.
        if (m_cancel) {
            return;
        }
        std::string message = "notify_url " + LoggedUrl(m_settings.url) + " for " +
                              notice.hostname + ": try " + std::to_string(attempt + 1) + " of " +
                              std::to_string(tries) + " failed: " + end.error;
        const bool last = attempt + 1 == tries;
        // The last try has no pause of its own, so m_timings.pauses[attempt] may be read only when
        // last is false; the condition below keeps to this too.
        message += last ? "; given up" : "; trying again in " + Duration(m_timings.pauses[attempt]);
        m_log(LOG_WARNING, message, notice.hostname);
        if (last || !Pause(m_timings.pauses[attempt])) {
            return;
        }
    }
}

// True when the pause ran its full length, false when the stop cut it short. Notify() signals
// m_wake too, but the predicate then resumes the wait for the time left.
bool ChangeNotifier::Pause(std::chrono::milliseconds pause) {
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, pause, [this] { return m_stopping; });
}

} // namespace morvex::daemon
