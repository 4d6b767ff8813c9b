#pragma once

#include <cstdint>

namespace qiv {

// A tunnel's status as both programs see it, numbered 0 to 5 on the wire.
enum class TunnelConnectionStatus { Invalid = 0, Disconnected, Connecting, Connected, Reasserting, Disconnecting };

// Any number outside 0 to 5 is invalid.
constexpr TunnelConnectionStatus tunnelConnectionStatusFromNumber(std::int64_t number) {
    return number < 0 || number > 5 ? TunnelConnectionStatus::Invalid : static_cast<TunnelConnectionStatus>(number);
}

}  // namespace qiv
