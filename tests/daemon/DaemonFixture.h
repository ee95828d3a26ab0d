#pragma once

#include "DaemonProcess.h"
#include "TemporaryFolder.h"
#include "TwoHostFixture.h"
#include "WaitUntil.h"
#include "standin/StandInService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morvex::testing {

// A datagram socket bound at a path of the test's: where morvexd's notifications (NOTIFY_SOCKET)
// or journal entries (the journal's socket) arrive.
class DatagramListener {
public:
    explicit DatagramListener(std::string path);
    ~DatagramListener();
    DatagramListener(const DatagramListener&) = delete;
    DatagramListener& operator=(const DatagramListener&) = delete;

    const std::string& Path() const { return m_path; }
    // Every datagram received so far, in order, kept across calls.
    const std::vector<std::string>& Received();
    // Waits at most `limit` for a datagram after the one last found that `wanted` accepts;
    // returns it.
    std::optional<std::string> WaitFor(const std::function<bool(const std::string&)>& wanted,
                                       std::chrono::milliseconds limit = std::chrono::seconds(30));

private:
    void Drain(std::chrono::milliseconds wait);

    std::string m_path;
    int m_fd = -1;
    std::vector<std::string> m_received;
    std::size_t m_looked = 0; // datagrams before this one were looked at by WaitFor
};

// One journal entry sent over the journal's native protocol: its fields.
using JournalEntry = std::map<std::string, std::string>;
JournalEntry ParseJournalEntry(const std::string& datagram);

// An account for any host name that asks for an update every second.
inline const std::string kAnyHostToken = "any-host-token";
// One for any host name that asks for an update every hour: any update after the first is one
// brought forward.
inline const std::string kHourlyToken = "hourly-token";

// One for a.example and b.example only, asking for an update every second: a third host name is
// refused.
inline const std::string kTwoHostToken = "two-host-token";

// TestAccounts() and the three above.
std::vector<standin::Account> DaemonAccounts();

// The stand-in service on the build's two hosts (127.0.0.1:8080 and 127.0.0.2:8080 in the test's
// private network), a scratch folder for the configuration, the token and morvexd's output.
class DaemonFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Where the stand-in listens: the build's two hosts.
    virtual std::vector<standin::Endpoint> Endpoints() const;

    std::string Folder() const { return m_folder->Path().string(); }
    // Writes FOLDER/NAME with `text` and `mode`; returns its path.
    std::string WriteFile(const std::string& name, const std::string& text, unsigned mode = 0600);
    // A configuration for `hostname` with a token file of `token` beside it; returns its path.
    std::string Configure(const std::string& hostname, const std::string& token);

    // The update requests the stand-in has seen, by host name asked for.
    std::vector<std::string> UpdatedHostnames() const;
    std::size_t UpdateCount() const { return UpdatedHostnames().size(); }

    standin::StandInService m_service{DaemonAccounts()};

private:
    std::optional<TemporaryFolder> m_folder;
};

} // namespace morvex::testing
