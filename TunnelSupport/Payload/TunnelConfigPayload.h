#pragma once

#include "CoreKit/Types.h"
#include "TunnelSupport/Payload/TunnelConfigPayloadError.h"
#include "VPNKit/Config/SharedTunnelConfig.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qiv {

// The versioned envelope in which one shared tunnel configuration travels from
// the application to the tunnel program: {"config", "generatedAt", "version"}.
// Both directions run the same validation, so what the application can encode
// the tunnel of the same format accepts, and a payload that breaks a limit is
// refused before the tunnel starts.
struct TunnelConfigPayload {
    static constexpr std::int64_t currentVersion = 2;
    static constexpr std::size_t maxEncodedBytes = 1048576;
    static constexpr std::size_t maxKernelConfigBytes = 524288;
    static constexpr std::size_t maxConfigIdLength = 128;
    static constexpr std::int64_t minMTU = 1280;
    static constexpr std::int64_t maxMTU = 9000;

    std::int64_t version = currentVersion;
    Date generatedAt{};  // whole seconds
    SharedTunnelConfig config;

    // Version 2, the time rounded down to the whole second; not validated yet.
    static TunnelConfigPayload make(SharedTunnelConfig config, Date generatedAt);

    // Validates the configuration and writes the payload; throws TunnelConfigPayloadError.
    Bytes encoded() const;
    // The validated payload the bytes carry; throws TunnelConfigPayloadError only.
    // Oversized input is refused before it is parsed.
    static TunnelConfigPayload decode(std::span<const std::uint8_t> data);
    static TunnelConfigPayload decode(std::string_view data);

    // 1 to 128 bytes, each printable ASCII without the space (0x21...0x7E).
    static bool isValidConfigId(std::string_view id);

    bool operator==(const TunnelConfigPayload&) const = default;
};

}  // namespace qiv
