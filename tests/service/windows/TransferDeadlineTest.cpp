// One transfer attempt's 5 s are for the whole of it, as libcurl's time-out is, also where WinHTTP
// makes the connection and sends the request in one call. A peer of the test's own on loopback,
// at the level of TCP, where the stand-in cannot misbehave: its queue of connections is full, so
// the kernel takes the attempt's connection only at a retry, about 3 s on; then it reads nothing
// of a request too large for the sockets' buffers, so the sending waits.
#include "service/HttpGet.h"
#include "service/HttpSession.h"
#include "windows/WinsockHandles.h"

#include <gtest/gtest.h>

#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

SOCKET Accept(SOCKET listener, std::chrono::milliseconds limit) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listener, &readable);
    timeval wait{static_cast<long>(limit.count() / 1000),
                 static_cast<long>(limit.count() % 1000 * 1000)};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1) {
        return INVALID_SOCKET;
    }
    return accept(listener, nullptr, nullptr);
}

TEST(TransferDeadline, AConnectionAndASendingThatEachFitInFiveSecondsButNotTogetherTimeOut) {
    const WinsockScope winsock;
    ASSERT_TRUE(winsock);
    const UniqueSocket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in name{};
    name.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &name.sin_addr);
    int length = sizeof name;
    ASSERT_EQ(bind(listener.Get(), reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
    ASSERT_EQ(getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&name), &length), 0);
    // A queue of one: the kernel holds two connections not yet taken, and drops the next one's
    // first request to connect.
    ASSERT_EQ(listen(listener.Get(), 1), 0);
    const UniqueSocket fillers[] = {UniqueSocket(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)),
                                    UniqueSocket(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP))};
    for (const UniqueSocket& filler : fillers) {
        ASSERT_EQ(connect(filler.Get(), reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
    }

    std::atomic<bool> attemptEnded{false};
    std::thread peer([&] {
        // Between the kernel's first retry (1 s) and its second (3 s): the connection is made then.
        std::this_thread::sleep_for(2s);
        const UniqueSocket first(Accept(listener.Get(), 1s));
        const UniqueSocket second(Accept(listener.Get(), 1s));
        const UniqueSocket attempt(Accept(listener.Get(), 15s));
        // Holds the connection open, reading nothing, until the attempt has given up.
        while (!attemptEnded) {
            std::this_thread::sleep_for(50ms);
        }
    });

    HttpSession session;
    std::string reply;
    // Far more than the sending and the receiving socket take in before the peer reads.
    const std::string path = "/" + std::string(std::size_t{64} << 20, 'a');
    const auto start = Clock::now();
    const AttemptEnd end = session.Attempt({"127.0.0.1", ntohs(name.sin_port)}, path, reply);
    const auto took = Clock::now() - start;
    attemptEnded = true;
    peer.join();

    EXPECT_FALSE(end.completed);
    EXPECT_EQ(end.error, "Timeout was reached");
    // The connection alone took about 3 s and the sending could wait 5 s of its own: 8 s if each
    // had its own limit.
    EXPECT_LT(took, 7s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
}

} // namespace
} // namespace morvex::testing
