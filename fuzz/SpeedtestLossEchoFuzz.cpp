// Arbitrary bytes as what comes back from a loss test's echo service, cut
// into datagrams by the lengths they carry, against a measurement that sent
// four signed packets; and the same bytes read as a token. An echo counts only
// for a packet that was sent, each at most once, and a token gives
// credentials only when its every rule holds.

#include "VPNSystem/SpeedTest/SpeedtestExpectedPackets.h"
#include "VPNSystem/SpeedTest/SpeedtestUDPCredentials.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace {

constexpr std::uint32_t lossEchoFuzzSent = 4;

const qiv::SpeedtestUDPCredentials& lossEchoFuzzCredentials() {
    static const qiv::SpeedtestUDPCredentials credentials = [] {
        const auto made = qiv::SpeedtestUDPCredentials::make(
            "st1.k1.x.1700000000.AAECAwQFBgcICQoLDA0ODw.y", std::string("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"));
        if (!made) __builtin_trap();
        return *made;
    }();
    return credentials;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& credentials = lossEchoFuzzCredentials();
    qiv::SpeedtestExpectedPackets expected(credentials);
    for (std::uint32_t sequence = 0; sequence < lossEchoFuzzSent; ++sequence)
        expected.sent(sequence, credentials.packet(sequence, 1'700'000'000'000ULL + sequence));

    // Each datagram: one length byte, then up to that many bytes; a length of
    // 0 stands for a whole packet, so echoes are easy to reach.
    std::size_t at = 0;
    while (at < size) {
        std::size_t length = data[at++];
        if (length == 0) length = qiv::SpeedtestUDPCredentials::packetLength;
        length = std::min(length, size - at);
        const std::span<const std::uint8_t> datagram(data + at, length);
        expected.receive(datagram);
        at += length;
    }
    if (expected.receivedCount() > lossEchoFuzzSent) __builtin_trap();

    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t split = text.find('\n');
    const std::string token = text.substr(0, split);
    const std::optional<std::string> key =
        split == std::string::npos ? std::nullopt : std::optional<std::string>(text.substr(split + 1));
    if (const auto made = qiv::SpeedtestUDPCredentials::make(token, key)) {
        if (made->kid.empty() || made->kid.size() > 8 || made->nonce.size() != 16 || made->key.size() != 32)
            __builtin_trap();
        const auto packet = made->packet(7, 0);
        if (!made->carriesHeader(packet) || qiv::SpeedtestUDPCredentials::sequenceOf(packet) != 7) __builtin_trap();
    }
    (void)qiv::SpeedtestUDPCredentials::parseUnsigned(token);
    return 0;
}
