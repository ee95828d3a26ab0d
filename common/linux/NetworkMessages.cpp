#include "common/linux/NetworkMessages.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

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

bool NetworkMessages::ReadDatagram(const void* data, std::size_t size) {
    bool changed = false;
    const auto* at = static_cast<const char*>(data);
    std::size_t left = size;
    while (left >= sizeof(nlmsghdr)) {
        const auto* message = reinterpret_cast<const nlmsghdr*>(at);
        if (message->nlmsg_len < sizeof(nlmsghdr) || message->nlmsg_len > left) {
            break;
        }
        changed = IsChange(*message) || changed;
        // The padding after a message whose length is not a multiple of four may lie past the
        // datagram's end: counted off as NLMSG_NEXT does, the bytes left would wrap.
        const std::size_t taken = NLMSG_ALIGN(message->nlmsg_len);
        if (taken >= left) {
            break;
        }
        at += taken;
        left -= taken;
    }
    return changed;
}

bool NetworkMessages::IsChange(const nlmsghdr& message) {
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
