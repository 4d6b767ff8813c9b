#pragma once

#include "CoreKit/Types.h"

#include <optional>

namespace qiv {

// The tunnel's status as the system reports it. Only `connected` carries a
// value: the time the connection came up.
class VPNStatus {
public:
    // Declaration order is part of the API.
    enum class Kind {
        Connected,
        Invalid,
        Disconnected,
        Connecting,
        Disconnecting,
        Reasserting,
    };

    static VPNStatus connected(Date since) { return VPNStatus(Kind::Connected, since); }
    static VPNStatus invalid() { return VPNStatus(Kind::Invalid, std::nullopt); }
    static VPNStatus disconnected() { return VPNStatus(Kind::Disconnected, std::nullopt); }
    static VPNStatus connecting() { return VPNStatus(Kind::Connecting, std::nullopt); }
    static VPNStatus disconnecting() { return VPNStatus(Kind::Disconnecting, std::nullopt); }
    static VPNStatus reasserting() { return VPNStatus(Kind::Reasserting, std::nullopt); }

    Kind kind() const noexcept { return kind_; }
    bool isConnected() const noexcept { return kind_ == Kind::Connected; }
    // Connected's start time; none for the other cases.
    std::optional<Date> connectedSince() const noexcept { return since_; }
    // Up or coming up: connected, connecting or reasserting.
    bool isUpOrComingUp() const noexcept {
        return kind_ == Kind::Connected || kind_ == Kind::Connecting || kind_ == Kind::Reasserting;
    }

    bool operator==(const VPNStatus&) const = default;

private:
    VPNStatus(Kind kind, std::optional<Date> since) : kind_(kind), since_(since) {}

    Kind kind_;
    std::optional<Date> since_;
};

}  // namespace qiv
