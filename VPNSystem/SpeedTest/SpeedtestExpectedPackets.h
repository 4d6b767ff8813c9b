#pragma once

#include "VPNSystem/SpeedTest/SpeedtestUDPCredentials.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>

namespace qiv {

// The packets one loss measurement has sent, and which of them came back.
// A datagram counts as the echo of sequence s only when it carries the
// measurement's header and all 56 bytes equal what was sent as s; each
// sequence counts once, so what came back never exceeds what went out.
// Main thread: the sender and the receiver of a measurement both run there.
class SpeedtestExpectedPackets {
public:
    explicit SpeedtestExpectedPackets(const SpeedtestUDPCredentials& credentials) : credentials_(credentials) {}

    // Recorded before the packet leaves, so no echo can come ahead of it.
    void sent(std::uint32_t sequence, const std::array<std::uint8_t, SpeedtestUDPCredentials::packetLength>& packet) {
        sent_[sequence] = packet;
    }
    // Ignores anything that is not an echo of a packet sent here.
    void receive(std::span<const std::uint8_t> datagram);
    std::size_t receivedCount() const { return received_.size(); }

private:
    const SpeedtestUDPCredentials& credentials_;
    std::map<std::uint32_t, std::array<std::uint8_t, SpeedtestUDPCredentials::packetLength>> sent_;
    std::set<std::uint32_t> received_;
};

}  // namespace qiv
