/*
 * Subscribes a netlink socket to address and route messages and drains it on demand. ReadChanges
 * passes the kernel's whole datagrams to m_messages, which remembers what it has seen and decides
 * what is a change. One call may cover many datagrams, since it loops until recvmsg has nothing
 * left to give.
 */
#include "common/linux/NetworkChangeWatch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <system_error>

namespace morvex {

NetworkChangeWatch::NetworkChangeWatch()
    : m_socket(socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE)) {
    if (!m_socket) {
        throw std::system_error(errno, std::generic_category(), "netlink socket");
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups =
        RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (bind(m_socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::system_error(errno, std::generic_category(), "netlink bind");
    }
}

bool NetworkChangeWatch::ReadChanges() {
    bool changed = false;
    for (;;) {
        alignas(nlmsghdr) std::array<char, 16384> buffer;
        iovec part{buffer.data(), buffer.size()};
        sockaddr_nl sender{};
        msghdr header{};
        header.msg_name = &sender;
        header.msg_namelen = sizeof sender;
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        const ssize_t received = recvmsg(m_socket.Get(), &header, 0);
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == ENOBUFS) {
                // Messages were lost: something changed, and what was seen may be gone.
                m_messages.Forget();
                changed = true;
                // The error stands for the lost messages only, so reading goes on with those still
                // queued.
                continue;
            }
            return changed; // EAGAIN: all read
        }
        if (sender.nl_pid != 0) {
            continue; // only the kernel speaks for the network
        }
        if ((header.msg_flags & MSG_TRUNC) != 0) {
            // A datagram longer than the buffer arrives cut short, so it counts as a change
            // without being parsed.
            changed = true;
            continue;
        }
        // ReadDatagram stands left of the || so that it runs, and updates the known keys, even
        // when changed is already true.
        changed =
            m_messages.ReadDatagram(buffer.data(), static_cast<std::size_t>(received)) || changed;
    }
}

} // namespace morvex
