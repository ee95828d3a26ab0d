#include "worker/UpdateWorker.h"

#include "common/DebugPrint.h"
#include "common/ThreadName.h"
#include "service/ServiceClient.h"
#include "worker/UpdateSchedule.h"
#include "worker/WorkerChannel.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

namespace morvex {

// What the thread and its handle share; the thread keeps it alive after a handle gave up on it.
struct UpdateWorker::Shared {
    Shared(OutcomeReport& report, std::atomic<int>& pollInterval, WorkerClock& clock)
        : channel(report, pollInterval), schedule(clock.Now()), asleep(clock.Asleep()) {}

    // Sets the stop flag and wakes a worker that waits for its next update.
    void RequestStop() {
        stop = true;
        // Taking the lock orders this after a worker's look at the flag and before its wait.
        const std::lock_guard lock(mutex);
        wake.notify_all();
    }

    // The time now, after telling the schedule of a wake-up since the last look. A catch-up looks
    // too, so that the wake-up's own is taken for the wake-up the clock shows, whichever comes
    // first. Called with the lock held.
    WorkerClock::TimePoint Look(WorkerClock& clock) {
        const WorkerClock::TimePoint now = clock.Now();
        const WorkerClock::Duration asleepNow = clock.Asleep();
        if (asleepNow - asleep >= UpdateSchedule::kNoticedSleep) {
            schedule.Woke(now);
        }
        asleep = asleepNow;
        return now;
    }

    std::atomic<bool> stop{false};
    WorkerChannel channel;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    bool finished = false;
    UpdateSchedule schedule;
    WorkerClock::Duration asleep; // at the last look
    bool catchUpAsked = false;    // wakes the wait, which then looks at the schedule again
};

UpdateWorker::UpdateWorker(UpdateJob job, OutcomeReport& report, std::atomic<int>& pollInterval,
                           WorkerClock& clock)
    : m_shared(std::make_shared<Shared>(report, pollInterval, clock)), m_clock(clock),
      m_thread(&UpdateWorker::UpdateThreadProc, m_shared, std::move(job), pollInterval.load(),
               std::ref(clock)) {}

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

void UpdateWorker::RequestStop() {
    m_shared->RequestStop();
}

bool UpdateWorker::CatchUp(CatchUpReason reason) {
    const std::lock_guard lock(m_shared->mutex);
    if (m_shared->stop || m_shared->finished) {
        return false;
    }
    const bool fresh = m_shared->schedule.CatchUp(reason, m_shared->Look(m_clock));
    m_shared->catchUpAsked = true;
    m_shared->wake.notify_all();
    return fresh;
}

void UpdateWorker::GiveUp() {
    m_shared->channel.Revoke();
    // The thread holds its own share of the state; it ends after its request.
    m_thread.detach();
}

void UpdateWorker::UpdateThreadProc(std::shared_ptr<Shared> shared, UpdateJob job, int pollInterval,
                                    WorkerClock& clock) {
    NameThisThread(kThreadName);
    // A worker told to stop while it waited for another's request starts no request of its own.
    ServiceClient client(shared->channel, {}, &shared->stop);

    if (job.queryAccount) {
        client.QueryAccount(job.token, job.hostname);
    }
    std::unique_lock lock(shared->mutex);
    while (!shared->stop) {
        const WorkerClock::TimePoint now = shared->Look(clock);
        if (now >= shared->schedule.NextDue()) {
            shared->schedule.Begin(now);
            lock.unlock();
            DebugPrint("UpdateDynDNS ... ");
            client.UpdateDynDNS(job.token, job.hostname, pollInterval, job.family);
            shared->channel.PublishPollInterval(pollInterval);
            lock.lock();
            shared->schedule.Done(pollInterval, clock.Now());
        }
        shared->catchUpAsked = false;
        clock.WaitUntil(lock, shared->wake, shared->schedule.NextLook(clock.Now()),
                        [&] { return shared->stop.load() || shared->catchUpAsked; });
    }
    lock.unlock();
    DebugPrint("thread exit ...");

    lock.lock();
    shared->finished = true;
    shared->ended.notify_all();
}

} // namespace morvex
