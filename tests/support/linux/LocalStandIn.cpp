#include "StandIn.h"
#include "TwoHostFixture.h"

namespace morvex::testing {
namespace {

// A standin::StandInService in this process, new for each test.
class LocalStandIn final : public StandIn {
public:
    ServiceHostList Start() override {
        // Port 0 has the system pick a free port, so the real ports are read from the result.
        const auto bound = m_service.Start({{"127.0.0.1", 0}, {"127.0.0.2", 0}});
        return {ServiceHost{bound[0].address, bound[0].port},
                ServiceHost{bound[1].address, bound[1].port}};
    }
    void Stop() override { m_service.Stop(); }

    void InjectFault(const standin::Fault& fault, int count, const std::string& listener) override {
        m_service.InjectFault(fault, count, listener);
    }
    void ClearFaults() override { m_service.ClearFaults(); }

    std::vector<standin::RequestRecord> Requests() const override { return m_service.Requests(); }
    void ClearRequests() override { m_service.ClearRequests(); }

private:
    standin::StandInService m_service{TestAccounts()};
};

} // namespace

std::unique_ptr<StandIn> MakeStandIn() {
    return std::make_unique<LocalStandIn>();
}

} // namespace morvex::testing
