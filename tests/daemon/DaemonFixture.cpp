#include "DaemonFixture.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace morvex::testing {

using Clock = std::chrono::steady_clock;

DatagramListener::DatagramListener(std::string path) : m_path(std::move(path)) {
    m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its ending zero byte: sun_path has 108 bytes on Linux, so 107
    // characters still fit.
    if (m_fd < 0 || m_path.size() >= sizeof address.sun_path) {
        throw std::runtime_error("cannot make a datagram socket at " + m_path);
    }
    std::strcpy(address.sun_path, m_path.c_str());
    // bind fails when the path already exists, so a socket file left there has to go first.
    unlink(m_path.c_str());
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot bind " + m_path + ": " + std::strerror(errno));
    }
    // The daemon may run as another user in some tests; let it write here.
    chmod(m_path.c_str(), 0666);
}

DatagramListener::~DatagramListener() {
    close(m_fd);
    unlink(m_path.c_str());
}

void DatagramListener::Drain(std::chrono::milliseconds wait) {
    pollfd ready{m_fd, POLLIN, 0};
    int timeout = static_cast<int>(wait.count());
    // Only the first poll waits: after one datagram the timeout is 0, so the loop takes what is
    // already queued and returns.
    while (poll(&ready, 1, timeout) > 0) {
        std::string datagram(256 * 1024, '\0');
        const ssize_t got = recv(m_fd, datagram.data(), datagram.size(), MSG_DONTWAIT);
        if (got < 0) {
            break;
        }
        datagram.resize(static_cast<std::size_t>(got));
        m_received.push_back(std::move(datagram));
        timeout = 0;
    }
}

const std::vector<std::string>& DatagramListener::Received() {
    Drain(std::chrono::milliseconds(0));
    return m_received;
}

std::optional<std::string>
DatagramListener::WaitFor(const std::function<bool(const std::string&)>& wanted,
                          std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        // Rejected datagrams are passed for good too, so successive waits must name messages in
        // the order they arrive.
        for (; m_looked < m_received.size(); ++m_looked) {
            if (wanted(m_received[m_looked])) {
                return m_received[m_looked++];
            }
        }
        if (Clock::now() > end) {
            return std::nullopt;
        }
        Drain(std::chrono::milliseconds(50));
    }
}

JournalEntry ParseJournalEntry(const std::string& datagram) {
    // Each field is NAME=value and a line end, or, for a value with line ends in it, NAME, a line
    // end, the value's length as 64-bit little endian, the value and a line end.
    JournalEntry entry;
    std::size_t at = 0;
    while (at < datagram.size()) {
        const std::size_t end = datagram.find('\n', at);
        if (end == std::string::npos) {
            break;
        }
        const std::string line = datagram.substr(at, end - at);
        // The first = splits the line, so A=b=c gives A the value b=c; a repeated name keeps its
        // last value.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            entry[line.substr(0, equals)] = line.substr(equals + 1);
            at = end + 1;
            continue;
        }
        std::uint64_t length = 0;
        // The last of the eight bytes is the highest, hence the count down. For MESSAGE with a
        // value of a, line end, b: end is 7, length 3, the value starts at 16 and the next field
        // at 20.
        for (int i = 7; i >= 0; --i) {
            length = (length << 8) | static_cast<unsigned char>(datagram[end + 1 + i]);
        }
        entry[line] = datagram.substr(end + 9, length);
        at = end + 9 + length + 1;
    }
    return entry;
}

std::vector<standin::Account> DaemonAccounts() {
    std::vector<standin::Account> accounts = TestAccounts();
    accounts.push_back({.token = kAnyHostToken, .timeval = 1});
    accounts.push_back({.token = kHourlyToken, .timeval = 3600});
    accounts.push_back({.token = kTwoHostToken, .hosts = {"a.example", "b.example"}, .timeval = 1});
    return accounts;
}

void DaemonFixture::SetUp() {
    if (const char* reason = std::getenv("MORVEXD_TESTS_NO_NAMESPACE")) {
        GTEST_SKIP() << reason << ": the build's service hosts cannot be pointed at the stand-in";
    }
    m_service.Start(Endpoints());
    m_folder.emplace();
}

std::vector<standin::Endpoint> DaemonFixture::Endpoints() const {
    return {{"127.0.0.1", 8080}, {"127.0.0.2", 8080}};
}

// GoogleTest calls this after a skipped SetUp too, when m_folder is still empty.
void DaemonFixture::TearDown() {
    m_service.Stop();
    m_folder.reset();
}

std::string DaemonFixture::WriteFile(const std::string& name, const std::string& text,
                                     unsigned mode) {
    const std::string path = Folder() + "/" + name;
    // An old file may be read-only (mode 0400) and could not be opened for writing, so it is
    // replaced, not rewritten.
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
    return path;
}

std::string DaemonFixture::Configure(const std::string& hostname, const std::string& token) {
    WriteFile("token", token + "\n");
    return WriteFile("morvexd.conf", "[morvexd]\nhostname = " + hostname + "\ntoken_file = token\n",
                     0644);
}

std::vector<std::string> DaemonFixture::UpdatedHostnames() const {
    std::vector<std::string> hostnames;
    for (const auto& record : m_service.Requests()) {
        const std::string marker = "&hostname=";
        // The host name is taken up to the path's end, so it must be the last parameter. Account
        // queries (/api/dyndns?) do not match this prefix.
        if (record.path.starts_with("/api/dyndns/v2/update")) {
            hostnames.push_back(record.path.substr(record.path.find(marker) + marker.size()));
        }
    }
    return hostnames;
}

} // namespace morvex::testing
