#include "common/linux/NetworkChangeWatch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

namespace morvex {
namespace {

// Appends `size` bytes at `data` to a key, so that keys of different shapes never collide.
void AppendBytes(std::string& key, const void* data, std::size_t size) {
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key.append(static_cast<const char*>(data), size);
}

template <typename Value>
void AppendValue(std::string& key, const Value& value) {
    AppendBytes(key, &value, sizeof value);
}

// The address's key, or nothing for one that never leads out of the machine or its link.
std::optional<std::string> AddressKey(const nlmsghdr& message) {
    const auto* info = static_cast<const ifaddrmsg*>(NLMSG_DATA(&message));
    if (message.nlmsg_len < NLMSG_LENGTH(sizeof *info) || info->ifa_scope >= RT_SCOPE_LINK) {
        return std::nullopt;
    }
    std::string key = "address";
    AppendValue(key, info->ifa_family);
    AppendValue(key, info->ifa_index);
    AppendValue(key, info->ifa_prefixlen);
    std::string_view address;
    std::string_view local;
    int length = IFA_PAYLOAD(&message);
    for (const rtattr* attribute = IFA_RTA(info); RTA_OK(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
        const std::string_view value(static_cast<const char*>(RTA_DATA(attribute)),
                                     RTA_PAYLOAD(attribute));
        if (attribute->rta_type == IFA_ADDRESS) {
            address = value;
        } else if (attribute->rta_type == IFA_LOCAL) {
            local = value;
        }
    }
    // On a point-to-point link IFA_ADDRESS is the peer's; IFA_LOCAL is always the machine's own.
    const std::string_view own = local.empty() ? address : local;
    AppendBytes(key, own.data(), own.size());
    return key;
}

// The route's key when it is a default route of the main table, else nothing.
std::optional<std::string> DefaultRouteKey(const nlmsghdr& message) {
    const auto* info = static_cast<const rtmsg*>(NLMSG_DATA(&message));
    if (message.nlmsg_len < NLMSG_LENGTH(sizeof *info) || info->rtm_dst_len != 0 ||
        info->rtm_type != RTN_UNICAST || (info->rtm_flags & RTM_F_CLONED) != 0) {
        return std::nullopt;
    }
    unsigned table = info->rtm_table;
    std::string key = "route";
    AppendValue(key, info->rtm_family);
    int length = RTM_PAYLOAD(&message);
    for (const rtattr* attribute = RTM_RTA(info); RTA_OK(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
        const void* data = RTA_DATA(attribute);
        const std::size_t size = RTA_PAYLOAD(attribute);
        switch (attribute->rta_type) {
        case RTA_TABLE:
            if (size == sizeof(std::uint32_t)) {
                std::memcpy(&table, data, sizeof(std::uint32_t));
            }
            break;
        case RTA_GATEWAY:
        case RTA_OIF:
        case RTA_PRIORITY:
        case RTA_MULTIPATH:
            AppendValue(key, attribute->rta_type);
            AppendBytes(key, data, size);
            break;
        default:
            break;
        }
    }
    if (table != RT_TABLE_MAIN) {
        return std::nullopt;
    }
    return key;
}

} // namespace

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
                m_known.clear();
                changed = true;
                continue;
            }
            return changed; // EAGAIN: all read
        }
        if (sender.nl_pid != 0) {
            continue; // only the kernel speaks for the network
        }
        if ((header.msg_flags & MSG_TRUNC) != 0) {
            changed = true;
            continue;
        }
        auto length = static_cast<unsigned>(received);
        for (const auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data());
             NLMSG_OK(message, length); message = NLMSG_NEXT(message, length)) {
            changed = IsChange(*message) || changed;
        }
    }
}

bool NetworkChangeWatch::IsChange(const nlmsghdr& message) {
    switch (message.nlmsg_type) {
    case RTM_NEWADDR:
    case RTM_NEWROUTE: {
        const auto key =
            message.nlmsg_type == RTM_NEWADDR ? AddressKey(message) : DefaultRouteKey(message);
        return key && m_known.insert(*key).second;
    }
    case RTM_DELADDR:
    case RTM_DELROUTE: {
        const auto key =
            message.nlmsg_type == RTM_DELADDR ? AddressKey(message) : DefaultRouteKey(message);
        if (!key) {
            return false;
        }
        m_known.erase(*key);
        return true;
    }
    default:
        return false;
    }
}

} // namespace morvex
