#pragma once

#include "service/DisplayHandOver.h"
#include "service/DisplayReport.h"
#include "service/OutcomeReport.h"
#include "service/ServiceClient.h"
#include "worker/StartStopView.h"
#include "worker/UpdateRunner.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace morvex {

// The window's Start and Stop commands, the auto-start of the worker and the hourly account query,
// over the one worker path both front ends use (UpdateRunner). Lives on the window's thread and is
// called only from there.
class UpdateController {
public:
    static constexpr int kInitialPollInterval = UpdateRunner::kInitialPollInterval;
    static constexpr std::chrono::milliseconds kStopWait{5000};

    // A worker still running when the controller ends is stopped and cut off without waiting
    // (see UpdateWorker); the window runs the Stop steps itself before it goes.
    // `clock` is the workers' (see WorkerClock).
    UpdateController(StartStopView& view, StartSettings& settings, DisplayHandOver& display,
                     WorkerClock& clock = SystemWorkerClock());
    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    // Checks and stores the two fields and starts a worker.
    void OnBnClickedStart();
    // Asks the worker to end and waits for it, at most five seconds.
    void OnBnClickedStop();
    // At the end of the window's set-up: starts as if Start had been pressed when both stored
    // values have characters.
    void AutoStart(const std::string& token, const std::string& hostname);
    // Asks the running worker for an early update (see UpdateSchedule); nothing while none runs.
    // True when this asked for one that was not pending yet, so that a front end can say once why
    // an update comes early.
    bool CatchUp(CatchUpReason reason);
    // The hourly account query, on the window's thread.
    void OnHourlyTimer(const std::string& token, const std::string& hostname);
    // What the window shows before any account query: the free level and no expiry day.
    void ShowUnknownAccount();

    // Seconds between updates: 30 until the service says otherwise, kept across Stop and Start.
    int PollInterval() const { return m_runner.PollInterval(); }
    // True once a Stop has given up waiting for a worker. Such a worker may still be inside its
    // request, using the process's request state, so the process must end without tearing that
    // down under it.
    bool GaveUpOnWorker() const { return m_runner.GaveUpOnWorker(); }

private:
    StartStopView& m_view;
    StartSettings& m_settings;
    DisplayReport m_display;
    ServiceClient m_client;
    UpdateRunner m_runner;
};

} // namespace morvex
