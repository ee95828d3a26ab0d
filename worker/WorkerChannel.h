#pragma once

#include "service/OutcomeReport.h"

#include <atomic>
#include <mutex>

namespace morvex {

// The only road from one update worker to the window (or the daemon's log) and to the
// controller's poll interval. Stop revokes it when it gives up waiting for the worker: from then
// on nothing that worker does reaches a control or a member, however late its request returns.
class WorkerChannel final : public OutcomeReport {
public:
    WorkerChannel(OutcomeReport& report, std::atomic<int>& pollInterval);

    void Status(const StatusReport& status) override;
    void Address(const std::string& ip) override;
    void ServiceLevel(int level) override;
    void Expiry(const std::string& day, bool ended) override;
    // Keeps the interval the worker took from the service for the next worker.
    void PublishPollInterval(int seconds);
    // After this returns, no outcome or interval of the worker gets through.
    void Revoke();

private:
    template <typename Pass>
    void PassOn(Pass pass);

    std::mutex m_mutex; // held while an outcome is passed on, so Revoke waits for one in flight
    OutcomeReport* m_report;
    std::atomic<int>* m_pollInterval;
};

} // namespace morvex
