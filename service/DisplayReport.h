#pragma once

#include "service/DisplayHandOver.h"
#include "service/OutcomeReport.h"

namespace morvex {

// The window's side of the outcomes: each becomes the markup text or status line of its control,
// handed over to the window.
class DisplayReport final : public OutcomeReport {
public:
    explicit DisplayReport(DisplayHandOver& display) : m_display(display) {}

    void Status(const StatusReport& status) override;
    void Address(const std::string& ip) override;
    void ServiceLevel(int level) override;
    void Expiry(const std::string& day, bool ended) override;

private:
    DisplayHandOver& m_display;
};

} // namespace morvex
