#pragma once

#include "service/DisplayHandOver.h"

#include <atomic>
#include <mutex>

namespace morvex {

// The only road from one update worker to the window and to the controller's poll interval.
// Stop revokes it when it gives up waiting for the worker: from then on nothing that worker does
// reaches a control or a member, however late its request returns.
class WorkerChannel final : public DisplayHandOver {
public:
    WorkerChannel(DisplayHandOver& display, std::atomic<int>& pollInterval);

    void HandOver(DisplayChange change) override;
    // Keeps the interval the worker took from the service for the next worker.
    void PublishPollInterval(int seconds);
    // After this returns, no change or interval of the worker gets through.
    void Revoke();

private:
    std::mutex m_mutex; // held while a change is passed on, so Revoke waits for one in flight
    DisplayHandOver* m_display;
    std::atomic<int>* m_pollInterval;
};

} // namespace morvex
