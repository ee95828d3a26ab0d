#pragma once

#include "service/OutcomeReport.h"
#include "worker/CatchUpReason.h"
#include "worker/UpdateJob.h"
#include "worker/UpdateWorker.h"
#include "worker/WorkerClock.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace morvex {

// Runs one update worker at a time for one front end's target: the window's Start steps use one,
// the daemon one per host name and family. Keeps the service's interval across workers and
// remembers a worker it had to give up on. Called from one thread only (the window's, the
// daemon's main thread).
class UpdateRunner {
public:
    static constexpr int kInitialPollInterval = 30;

    // Each worker's outcomes go to `report`; `clock` is the workers' (see WorkerClock).
    explicit UpdateRunner(OutcomeReport& report, WorkerClock& clock = SystemWorkerClock());
    // A worker still running is stopped and cut off without waiting (see UpdateWorker).
    ~UpdateRunner() = default;
    UpdateRunner(const UpdateRunner&) = delete;
    UpdateRunner& operator=(const UpdateRunner&) = delete;

    // Starts a worker for `job`, letting go of an earlier one without waiting for it. False when
    // no thread could be made: nothing runs then, and nothing is reported.
    bool Start(UpdateJob job);
    // Asks the worker to end and waits for it at most `limit`. True when it ended (or none ran);
    // false when it was cut off instead.
    bool Stop(std::chrono::milliseconds limit);
    // Tells the running worker to stop without waiting for it; a Stop then waits.
    void RequestStop();
    // Asks the running worker for an early update (see UpdateSchedule); nothing while none runs.
    // True when this asked for one that was not pending yet.
    bool CatchUp(CatchUpReason reason);

    // Seconds between updates: 30 until the service says otherwise, kept across Stop and Start.
    int PollInterval() const { return m_pollInterval.load(); }
    // True once a worker was cut off while it may still be inside its request, using the
    // process's request state: the process must then end without tearing that down under it.
    bool GaveUpOnWorker() const { return m_gaveUpOnWorker; }

private:
    // Lets go of the handle of an earlier worker, recording it as given up on if it still runs.
    void DropWorker();

    OutcomeReport& m_report;
    WorkerClock& m_clock;
    std::atomic<int> m_pollInterval{kInitialPollInterval};
    std::unique_ptr<UpdateWorker> m_worker;
    bool m_gaveUpOnWorker = false;
};

} // namespace morvex
