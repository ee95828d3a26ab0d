#pragma once

#include "service/OutcomeReport.h"
#include "worker/CatchUpReason.h"
#include "worker/UpdateJob.h"
#include "worker/WorkerClock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace morvex {

// One update worker: a thread that queries the account once (when its job says so), then asks the
// service for an address update at once and again every poll interval, until it is stopped; a
// catch-up brings the next update forward (see UpdateSchedule). Between updates it sleeps until the
// next one is due or Stop or a catch-up wakes it, at most 7.5 s at a time, so that it notices soon
// when the machine has slept. The handle owns the thread; a worker it gives up on is cut off from
// the window and left to end by itself.
class UpdateWorker {
public:
    // Starts the thread. Throws std::system_error when no thread can be made.
    UpdateWorker(UpdateJob job, OutcomeReport& report, std::atomic<int>& pollInterval,
                 WorkerClock& clock = SystemWorkerClock());
    // A worker still running is told to stop, cut off and left to end by itself.
    ~UpdateWorker();
    UpdateWorker(const UpdateWorker&) = delete;
    UpdateWorker& operator=(const UpdateWorker&) = delete;

    // Sets the stop flag and waits at most `limit` for the thread to end. False on time-out: the
    // worker is then cut off, and no control or member hears from it again. A worker already given
    // up on is not waited for again.
    bool Stop(std::chrono::milliseconds limit);
    // Sets the stop flag and wakes the worker without waiting for it: several workers told at
    // once end together, none starting a request while another is waited for.
    void RequestStop();
    // Asks for an early update and wakes the waiting worker; any thread may call it. Nothing
    // once the worker was told to stop. True when no catch-up of its kind was pending yet.
    bool CatchUp(CatchUpReason reason);

    // The thread's name, so that it can be told apart in ps, top and /proc.
    static constexpr const char* kThreadName = "morvex-update";

private:
    struct Shared;
    static void UpdateThreadProc(std::shared_ptr<Shared> shared, UpdateJob job, int pollInterval,
                                 WorkerClock& clock);
    void GiveUp();

    std::shared_ptr<Shared> m_shared;
    WorkerClock& m_clock;
    std::thread m_thread;
};

} // namespace morvex
