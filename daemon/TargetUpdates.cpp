#include "daemon/TargetUpdates.h"

#include "service/ServiceClient.h"

#include <algorithm>

namespace morvex::daemon {

std::vector<std::string> LabelsOf(const std::vector<UpdateTarget>& targets) {
    std::vector<std::string> labels;
    labels.reserve(targets.size());
    for (const UpdateTarget& target : targets) {
        labels.push_back(target.label);
    }
    return labels;
}

TargetUpdates::TargetUpdates(const Settings& settings, DaemonLog& log)
    : m_token(settings.token.value), m_targets(TargetsOf(settings.configuration)),
      m_unit(LabelsOf(m_targets)) {
    const bool named = m_targets.size() > 1;
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        m_running.push_back(std::make_unique<Running>(log, m_unit, i, m_targets[i], named));
    }
}

TargetUpdates::~TargetUpdates() {
    for (const auto& running : m_running) {
        running->runner.RequestStop();
    }
}

void TargetUpdates::Start() {
    m_unit.ExpectFirstRound();
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        const UpdateTarget& target = m_targets[i];
        // Without a thread there is nothing to report: that target stays without updates.
        m_running[i]->runner.Start({.token = m_token,
                                    .hostname = target.hostname,
                                    .family = target.family,
                                    .queryAccount = i == 0});
    }
}

void TargetUpdates::Stop(std::chrono::milliseconds limit) {
    for (const auto& running : m_running) {
        running->runner.RequestStop();
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (const auto& running : m_running) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        running->runner.Stop(std::max(left, std::chrono::milliseconds::zero()));
    }
}

bool TargetUpdates::CatchUp(CatchUpReason reason) {
    bool fresh = false;
    for (const auto& running : m_running) {
        fresh = running->runner.CatchUp(reason) || fresh;
    }
    return fresh;
}

void TargetUpdates::QueryAccount() {
    if (m_running.empty()) {
        return;
    }
    ServiceClient client(m_running.front()->report);
    client.QueryAccount(m_token, m_targets.front().hostname);
}

bool TargetUpdates::GaveUpOnWorker() const {
    return std::ranges::any_of(
        m_running, [](const auto& running) { return running->runner.GaveUpOnWorker(); });
}

} // namespace morvex::daemon
