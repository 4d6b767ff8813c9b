#include "VPNKit/Health/NetlinkPathChangeSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

namespace qiv {
namespace {

// One message: a header of `type` with `payload` bytes after it, padded to the
// netlink alignment. `declared` overrides the length the header claims.
std::vector<std::uint8_t> message(std::uint16_t type, std::size_t payload, std::optional<std::uint32_t> declared = {}) {
    nlmsghdr header{};
    header.nlmsg_len = declared.value_or(static_cast<std::uint32_t>(NLMSG_LENGTH(payload)));
    header.nlmsg_type = type;
    std::vector<std::uint8_t> bytes(NLMSG_SPACE(payload), 0);
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

std::vector<std::uint8_t> batch(std::initializer_list<std::vector<std::uint8_t>> messages) {
    std::vector<std::uint8_t> bytes;
    for (const auto& m : messages) bytes.insert(bytes.end(), m.begin(), m.end());
    return bytes;
}

TEST(NetlinkPathChangeSource, ReadsWhichBatchesChangeThePath) {
    const auto link = message(RTM_NEWLINK, sizeof(ifinfomsg));
    const auto neighbour = message(RTM_NEWNEIGH, sizeof(ndmsg));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool changes;
    };
    const std::vector<Case> cases{
        {"new link", link, true},
        {"link gone", message(RTM_DELLINK, sizeof(ifinfomsg)), true},
        {"new address", message(RTM_NEWADDR, sizeof(ifaddrmsg)), true},
        {"address gone", message(RTM_DELADDR, sizeof(ifaddrmsg)), true},
        {"new route", message(RTM_NEWROUTE, sizeof(rtmsg)), true},
        {"route gone", message(RTM_DELROUTE, sizeof(rtmsg)), true},
        {"neighbour only", neighbour, false},
        {"control messages", batch({message(NLMSG_NOOP, 0), message(NLMSG_DONE, 4)}), false},
        {"change after an odd-sized message", batch({message(RTM_NEWNEIGH, 3), link}), true},
        {"empty", {}, false},
        {"shorter than a header", std::vector<std::uint8_t>(link.begin(), link.begin() + 8), false},
        {"claims more than it holds", message(RTM_NEWLINK, 4, 4096), false},
        {"claims less than a header", message(RTM_NEWLINK, 4, 8), false},
        {"truncated change after a neighbour", batch({neighbour, message(RTM_NEWADDR, 4, 4096)}), false},
        {"change before a malformed message", batch({link, message(RTM_NEWADDR, 4, 2)}), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetlinkPathChangeSource::batchChangesPath(c.bytes), c.changes) << c.name;
    }
}

TEST(NetlinkPathChangeSource, ReadsABatchAtAnyAlignment) {
    const auto bytes = batch({message(RTM_NEWNEIGH, sizeof(ndmsg)), message(RTM_NEWROUTE, sizeof(rtmsg))});
    std::vector<std::uint8_t> shifted(bytes.size() + 1);
    std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());
    EXPECT_TRUE(NetlinkPathChangeSource::batchChangesPath(std::span(shifted).subspan(1)));
}

}  // namespace
}  // namespace qiv
