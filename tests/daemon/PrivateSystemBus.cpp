#include "PrivateSystemBus.h"

#include "WaitUntil.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

extern char** environ;

namespace morvex::testing {
namespace {

void ThrowIfFailed(int result, const char* what) {
    if (result < 0) {
        throw std::system_error(-result, std::generic_category(), what);
    }
}

} // namespace

PrivateSystemBus::PrivateSystemBus(const std::string& folder) {
    const std::string socket = folder + "/system_bus_socket";
    m_address = "unix:path=" + socket;
    const std::string configuration = folder + "/system-bus.conf";
    std::ofstream(configuration)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>system</type>\n"
           "  <listen>"
        << m_address
        << "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow own=\"*\"/>\n"
           "    <allow send_type=\"method_call\"/>\n"
           "    <allow send_type=\"signal\"/>\n"
           "    <allow send_requested_reply=\"true\" send_type=\"method_return\"/>\n"
           "    <allow send_requested_reply=\"true\" send_type=\"error\"/>\n"
           "    <allow receive_type=\"method_call\"/>\n"
           "    <allow receive_type=\"method_return\"/>\n"
           "    <allow receive_type=\"error\"/>\n"
           "    <allow receive_type=\"signal\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    std::vector<std::string> argv{"dbus-daemon", "--config-file=" + configuration, "--nofork",
                                  "--nopidfile"};
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    if (const int error =
            posix_spawnp(&m_pid, "dbus-daemon", nullptr, nullptr, pointers.data(), environ)) {
        throw std::system_error(error, std::generic_category(), "dbus-daemon");
    }
    if (!WaitUntil([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(20))) {
        throw std::runtime_error("dbus-daemon did not listen at " + socket);
    }
}

PrivateSystemBus::~PrivateSystemBus() {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
}

SleepSignalSender::SleepSignalSender(const std::string& address, bool asLogind) {
    sd_bus* bus = nullptr;
    ThrowIfFailed(sd_bus_new(&bus), "sd_bus_new");
    m_bus.reset(bus);
    ThrowIfFailed(sd_bus_set_address(bus, address.c_str()), "sd_bus_set_address");
    ThrowIfFailed(sd_bus_set_bus_client(bus, 1), "sd_bus_set_bus_client");
    ThrowIfFailed(sd_bus_start(bus), "sd_bus_start");
    if (asLogind) {
        ThrowIfFailed(sd_bus_request_name(bus, "org.freedesktop.login1", 0), "sd_bus_request_name");
    }
}

void SleepSignalSender::Send(bool sleeping) {
    ThrowIfFailed(sd_bus_emit_signal(m_bus.get(), "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                                     static_cast<int>(sleeping)),
                  "sd_bus_emit_signal");
    ThrowIfFailed(sd_bus_flush(m_bus.get()), "sd_bus_flush");
}

} // namespace morvex::testing
