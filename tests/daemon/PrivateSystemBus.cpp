/*
 * Runs a dbus-daemon on a socket in a given folder and puts connections on it that imitate
 * logind's sleep signal. The bus object writes its configuration, spawns the daemon and returns
 * from its constructor once the socket exists, so that a sender can then connect by address. A
 * sender connects in its constructor, and its sending methods flush before they return. The
 * broadcast form emits one signal, while the addressed forms first ask the bus which connections
 * are present and send one message to each.
 */
#include "PrivateSystemBus.h"

#include "WaitUntil.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

extern char** environ;

namespace morvex::testing {
namespace {

// sd-bus calls report failure as a negated errno: -13 becomes the system_error code 13, permission
// denied. Zero and positive results pass, since some of these calls return a positive number on
// success.
void ThrowIfFailed(int result, const char* what) {
    if (result < 0) {
        throw std::system_error(-result, std::generic_category(), what);
    }
}

struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};

// A signal addressed to one connection: the bus hands it to that connection alone, whatever its
// match rules say.
template <typename Append>
void SendSignalTo(sd_bus* bus, const std::string& destination, const char* path,
                  const char* interface, const char* member, Append append) {
    sd_bus_message* made = nullptr;
    ThrowIfFailed(sd_bus_message_new_signal(bus, &made, path, interface, member),
                  "sd_bus_message_new_signal");
    // Owned before the next call that can throw, so a failure on the way drops the reference;
    // `made` stays usable as a borrowed pointer.
    const std::unique_ptr<sd_bus_message, MessageUnref> message(made);
    ThrowIfFailed(sd_bus_message_set_destination(made, destination.c_str()),
                  "sd_bus_message_set_destination");
    ThrowIfFailed(append(made), "sd_bus_message_append");
    // This may leave the message queued in the connection, which is why the callers flush after
    // their loop.
    ThrowIfFailed(sd_bus_send(bus, made, nullptr), "sd_bus_send");
}

} // namespace

PrivateSystemBus::PrivateSystemBus(const std::string& folder) {
    const std::string socket = folder + "/system_bus_socket";
    m_address = "unix:path=" + socket;
    const std::string configuration = folder + "/system-bus.conf";
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before the daemon is started on it.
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
    // posix_spawnp takes an array of writable strings ended by a null pointer. The pointers lead
    // into `argv`, which must stay unchanged until the spawn.
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    // The error number is the return value itself, positive and not in errno, so it does not go
    // through ThrowIfFailed.
    if (const int error =
            posix_spawnp(&m_pid, "dbus-daemon", nullptr, nullptr, pointers.data(), environ)) {
        throw std::system_error(error, std::generic_category(), "dbus-daemon");
    }
    // The spawn returns before the daemon listens; a client that connected at once could find no
    // socket.
    if (!WaitUntil([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(20))) {
        throw std::runtime_error("dbus-daemon did not listen at " + socket);
    }
}

PrivateSystemBus::~PrivateSystemBus() {
    kill(m_pid, SIGTERM);
    // Reaps the child, so no zombie stays and the daemon has ended when the destructor returns.
    waitpid(m_pid, nullptr, 0);
}

SleepSignalSender::SleepSignalSender(const std::string& address, bool asLogind) {
    sd_bus* bus = nullptr;
    ThrowIfFailed(sd_bus_new(&bus), "sd_bus_new");
    m_bus.reset(bus);
    ThrowIfFailed(sd_bus_set_address(bus, address.c_str()), "sd_bus_set_address");
    // Makes sd_bus_start register with the bus, which is what gives the connection its unique
    // name. Like the address, it has to be set before the start.
    ThrowIfFailed(sd_bus_set_bus_client(bus, 1), "sd_bus_set_bus_client");
    ThrowIfFailed(sd_bus_start(bus), "sd_bus_start");
    if (asLogind) {
        TakeLogind();
    }
}

void SleepSignalSender::Send(bool sleeping) {
    ThrowIfFailed(sd_bus_emit_signal(m_bus.get(), "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                                     static_cast<int>(sleeping)),
                  "sd_bus_emit_signal");
    ThrowIfFailed(sd_bus_flush(m_bus.get()), "sd_bus_flush");
}

void SleepSignalSender::SendToEach(bool sleeping) {
    // The list is taken once, at the call: a connection made later gets nothing.
    for (const std::string& other : Others()) {
        SendSignalTo(m_bus.get(), other, "/org/freedesktop/login1",
                     "org.freedesktop.login1.Manager", "PrepareForSleep", [&](sd_bus_message* m) {
                         return sd_bus_message_append(m, "b", static_cast<int>(sleeping));
                     });
    }
    ThrowIfFailed(sd_bus_flush(m_bus.get()), "sd_bus_flush");
}

void SleepSignalSender::ClaimLogindToEach() {
    const std::string self = UniqueName();
    for (const std::string& other : Others()) {
        SendSignalTo(m_bus.get(), other, "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "NameOwnerChanged", [&](sd_bus_message* m) {
                         // The arguments are the name, its old owner (none) and its new owner. The
                         // bus itself fills in the sender, so receivers see this connection's
                         // unique name there and not org.freedesktop.DBus.
                         return sd_bus_message_append(m, "sss", "org.freedesktop.login1", "",
                                                      self.c_str());
                     });
    }
    ThrowIfFailed(sd_bus_flush(m_bus.get()), "sd_bus_flush");
}

void SleepSignalSender::TakeLogind() {
    ThrowIfFailed(sd_bus_request_name(m_bus.get(), "org.freedesktop.login1", 0),
                  "sd_bus_request_name");
}

void SleepSignalSender::ReleaseLogind() {
    ThrowIfFailed(sd_bus_release_name(m_bus.get(), "org.freedesktop.login1"),
                  "sd_bus_release_name");
}

std::string SleepSignalSender::UniqueName() const {
    const char* name = nullptr;
    ThrowIfFailed(sd_bus_get_unique_name(m_bus.get(), &name), "sd_bus_get_unique_name");
    return name;
}

std::vector<std::string> SleepSignalSender::Others() {
    sd_bus_message* reply = nullptr;
    ThrowIfFailed(sd_bus_call_method(m_bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "ListNames", nullptr, &reply, ""),
                  "ListNames");
    char** names = nullptr;
    // The result is kept and checked after the unref, so the reply is released on failure too. The
    // strings read are copies that outlive it.
    const int read = sd_bus_message_read_strv(reply, &names);
    sd_bus_message_unref(reply);
    ThrowIfFailed(read, "ListNames: reading the names");
    const std::string self = UniqueName();
    std::vector<std::string> others;
    for (char** name = names; name != nullptr && *name != nullptr; ++name) {
        // ListNames gives well-known names as well. Unique names begin with a colon, so \":1.4\"
        // is taken and \"org.freedesktop.DBus\" is not; this way a connection that owns names is
        // listed once.
        if ((*name)[0] == ':' && self != *name) {
            others.emplace_back(*name);
        }
        std::free(*name);
    }
    std::free(names);
    return others;
}

} // namespace morvex::testing
