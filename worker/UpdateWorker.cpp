#include "worker/UpdateWorker.h"

#include "common/DebugPrint.h"
#include "common/ThreadName.h"
#include "service/ServiceClient.h"
#include "worker/WorkerChannel.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

namespace morvex {
namespace {

using Clock = std::chrono::steady_clock;
// However short an interval the service asks for, updates start at least this far apart: with an
// interval of zero and the service down, each round would otherwise fail at once and the next
// would follow without a pause, hammering both hosts.
constexpr auto kShortestInterval = std::chrono::seconds(1);

} // namespace

// What the thread and its handle share; the thread keeps it alive after a handle gave up on it.
struct UpdateWorker::Shared {
    Shared(OutcomeReport& report, std::atomic<int>& pollInterval) : channel(report, pollInterval) {}

    // Sets the stop flag and wakes a worker that waits for its next update.
    void RequestStop() {
        stop = true;
        // Taking the lock orders this after a worker's look at the flag and before its wait.
        const std::lock_guard lock(mutex);
        wake.notify_all();
    }

    std::atomic<bool> stop{false};
    WorkerChannel channel;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    bool finished = false;
};

UpdateWorker::UpdateWorker(std::string token, std::string hostname, OutcomeReport& report,
                           std::atomic<int>& pollInterval, WorkerClock& clock)
    : m_shared(std::make_shared<Shared>(report, pollInterval)),
      m_thread(&UpdateWorker::UpdateThreadProc, m_shared, std::move(token), std::move(hostname),
               pollInterval.load(), std::ref(clock)) {}

UpdateWorker::~UpdateWorker() {
    if (!m_thread.joinable()) {
        return;
    }
    m_shared->RequestStop();
    const std::unique_lock lock(m_shared->mutex);
    if (m_shared->finished) {
        m_thread.join();
        return;
    }
    GiveUp();
}

bool UpdateWorker::Stop(std::chrono::milliseconds limit) {
    m_shared->RequestStop();
    std::unique_lock lock(m_shared->mutex);
    if (!m_thread.joinable()) {
        // Ended, or given up on before: then it is cut off already, and waiting for it again
        // would only block the window.
        return m_shared->finished;
    }
    if (!m_shared->ended.wait_for(lock, limit, [this] { return m_shared->finished; })) {
        GiveUp();
        return false;
    }
    lock.unlock();
    m_thread.join();
    return true;
}

void UpdateWorker::GiveUp() {
    m_shared->channel.Revoke();
    // The thread holds its own share of the state; it ends after its request.
    m_thread.detach();
}

void UpdateWorker::UpdateThreadProc(std::shared_ptr<Shared> shared, std::string token,
                                    std::string hostname, int pollInterval, WorkerClock& clock) {
    NameThisThread(kThreadName);
    // A worker told to stop while it waited for another's request starts no request of its own.
    ServiceClient client(shared->channel, {}, &shared->stop);

    client.QueryAccount(token, hostname);
    Clock::time_point nextDue = clock.Now();
    while (!shared->stop) {
        const Clock::time_point now = clock.Now();
        if (now >= nextDue) {
            DebugPrint("UpdateDynDNS ... ");
            client.UpdateDynDNS(token, hostname, pollInterval);
            shared->channel.PublishPollInterval(pollInterval);
            nextDue =
                now + std::max<Clock::duration>(
                          std::chrono::nanoseconds(std::int64_t{pollInterval} * 1'000'000'000),
                          kShortestInterval);
        }
        std::unique_lock lock(shared->mutex);
        clock.WaitUntil(lock, shared->wake, nextDue, [&] { return shared->stop.load(); });
    }
    DebugPrint("thread exit ...");

    const std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->ended.notify_all();
}

} // namespace morvex
