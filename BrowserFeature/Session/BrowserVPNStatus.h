#pragma once

#include <QtCore/QString>

#include <optional>

namespace qiv {

// What the browser window shows of the VPN; set by the shell bridge.
struct BrowserVPNStatus {
    enum class Phase {
        Disconnected,
        Connecting,
        Connected,
    };
    enum class Scope {
        Global,
        Rule,
        InboundCN,
    };

    Phase phase = Phase::Disconnected;
    std::optional<QString> regionName;
    Scope scope = Scope::Rule;
    bool canConnect = false;

    // No VPN to show: disconnected, no region, rule mode, cannot connect.
    static BrowserVPNStatus unavailable() { return {}; }

    bool operator==(const BrowserVPNStatus&) const = default;
};

}  // namespace qiv
