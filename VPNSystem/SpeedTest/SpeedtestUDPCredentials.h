#pragma once

#include "CoreKit/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qiv {

// What the loss test reads out of a server's speed-test token and UDP key,
// and the signed 56-byte packets it builds from them.
//
// The token is six parts joined by ".": "st1", a key id of 1 to 8 characters
// from a-z and 0-9, a part only the server reads, the expiry (an unsigned
// 64-bit decimal), a base64url nonce of 16 bytes, and a last part only the
// server reads. The key is base64url of 32 bytes.
//
// A packet: "QST1", the key id padded with zero bytes to 8, the nonce, the
// expiry (8 bytes), the sequence (4), the send time in milliseconds since
// 1970 (8), and the first 8 bytes of HMAC-SHA256 under the key over the 48
// bytes before it; integers big-endian. The first 36 bytes are the header,
// the same in every packet of one set of credentials.
struct SpeedtestUDPCredentials {
    static constexpr std::size_t packetLength = 56;
    static constexpr std::size_t headerLength = 36;
    static constexpr std::size_t sequenceOffset = 36;

    std::string kid;
    Bytes nonce;
    std::uint64_t exp = 0;
    Bytes key;

    // None when the key is absent or any rule of the token or the key fails;
    // never says which, never logs.
    static std::optional<SpeedtestUDPCredentials> make(const std::string& token,
                                                       const std::optional<std::string>& udpKey);

    std::array<std::uint8_t, headerLength> header() const;
    std::array<std::uint8_t, packetLength> packet(std::uint32_t sequence, std::uint64_t timestampMs) const;

    // Whether a datagram is a packet of these credentials' size and header
    // (every header byte looked at).
    bool carriesHeader(std::span<const std::uint8_t> datagram) const;
    // The sequence number of a packet of the right length.
    static std::uint32_t sequenceOf(std::span<const std::uint8_t> datagram);

    // An unsigned decimal as the expiry is read: an optional "+" or "-", then
    // digits only, within 64 bits; after "-" only zero. No blanks, no wrap.
    static std::optional<std::uint64_t> parseUnsigned(const std::string& text);

    bool operator==(const SpeedtestUDPCredentials&) const = default;
};

}  // namespace qiv
