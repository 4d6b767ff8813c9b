#include "VPNSystem/SpeedTest/SpeedtestExpectedPackets.h"

#include "CoreKit/HMACSigner.h"

namespace qiv {

void SpeedtestExpectedPackets::receive(std::span<const std::uint8_t> datagram) {
    if (!credentials_.carriesHeader(datagram)) return;
    const std::uint32_t sequence = SpeedtestUDPCredentials::sequenceOf(datagram);
    const auto found = sent_.find(sequence);
    if (found == sent_.end() || !constantTimeEquals(datagram, found->second)) return;
    received_.insert(sequence);
}

}  // namespace qiv
