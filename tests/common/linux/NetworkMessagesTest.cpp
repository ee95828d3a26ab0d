#include "common/linux/NetworkMessages.h"

#include <gtest/gtest.h>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace morvex::testing {
namespace {

// One RTM_NEWADDR or RTM_DELADDR message for 192.0.2.`last` on interface 2, `tail` bytes of
// padding dropped from its end (a length that is no multiple of four).
std::vector<unsigned char> AddressMessage(std::uint16_t type, unsigned char last,
                                          std::size_t tail = 0) {
    std::vector<unsigned char> bytes(NLMSG_SPACE(sizeof(ifaddrmsg)) + RTA_SPACE(4));
    auto* header = reinterpret_cast<nlmsghdr*>(bytes.data());
    header->nlmsg_len = static_cast<std::uint32_t>(bytes.size() - tail);
    header->nlmsg_type = type;
    auto* info = static_cast<ifaddrmsg*>(NLMSG_DATA(header));
    info->ifa_family = AF_INET;
    info->ifa_prefixlen = 24;
    info->ifa_scope = RT_SCOPE_UNIVERSE;
    info->ifa_index = 2;
    auto* local = IFA_RTA(info);
    local->rta_type = IFA_LOCAL;
    local->rta_len = RTA_LENGTH(4);
    const unsigned char address[4] = {192, 0, 2, last};
    std::memcpy(RTA_DATA(local), address, sizeof address);
    bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(tail), bytes.end());
    return bytes;
}

std::vector<unsigned char> Joined(std::vector<std::vector<unsigned char>> messages) {
    std::vector<unsigned char> datagram;
    for (const auto& message : messages) {
        datagram.insert(datagram.end(), message.begin(), message.end());
    }
    return datagram;
}

// Feeds `datagram` from a heap block of exactly its size (aligned as every allocation is), so that
// a read past its end is one that AddressSanitizer sees.
bool Read(NetworkMessages& messages, const std::vector<unsigned char>& datagram) {
    const auto block = std::make_unique<unsigned char[]>(datagram.size());
    std::memcpy(block.get(), datagram.data(), datagram.size());
    return messages.ReadDatagram(block.get(), datagram.size());
}

// Datagrams read in turn by one reader, and whether each told a change.
TEST(NetworkMessages, TellsAddressesThatComeAndGoAndStopsAtABrokenMessage) {
    struct Case {
        const char* name;
        std::vector<std::vector<unsigned char>> datagrams;
        std::vector<bool> changed;
    };
    const auto added = AddressMessage(RTM_NEWADDR, 7);
    const auto deleted = AddressMessage(RTM_DELADDR, 7);
    const Case cases[] = {
        {"an address appears, is refreshed, goes", {added, added, deleted}, {true, false, true}},
        {"two in one datagram", {Joined({added, AddressMessage(RTM_NEWADDR, 8)})}, {true}},
        // The last message's length is no multiple of four and its padding is not there: the
        // count of bytes left must not wrap and send the reading past the datagram.
        {"a last message cut short of its padding",
         {Joined({AddressMessage(RTM_NEWADDR, 9), AddressMessage(RTM_NEWADDR, 10, 1)})},
         {true}},
        {"a message longer than its datagram is not read",
         {std::vector<unsigned char>(added.begin(), added.end() - 4)},
         {false}},
        {"a header alone, too short for its length",
         {std::vector<unsigned char>(added.begin(), added.begin() + 8)},
         {false}},
    };
    for (const Case& c : cases) {
        NetworkMessages messages;
        std::vector<bool> changed;
        for (const auto& datagram : c.datagrams) {
            changed.push_back(Read(messages, datagram));
        }
        EXPECT_EQ(changed, c.changed) << c.name;
    }
}

} // namespace
} // namespace morvex::testing
