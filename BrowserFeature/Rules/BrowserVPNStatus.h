#pragma once

#include "CoreKit/WireWord.h"

#include <QtCore/QString>

#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// Which traffic the VPN connection protects.
enum class BrowserVPNScope {
    Global,
    Rule,
    InboundCN,
};

std::string_view toWire(BrowserVPNScope scope);
template <>
std::optional<BrowserVPNScope> fromWire<BrowserVPNScope>(std::string_view word);

// The new-tab pill's text while connected.
QString connectedPill(BrowserVPNScope scope);
// The clause the incognito card ends with.
QString incognitoProtection(BrowserVPNScope scope);

// What the incognito new-tab page shows about the VPN.
struct IncognitoVPNCard {
    enum class Tone {
        Protected,
        Warning,
    };

    Tone tone = Tone::Warning;
    std::string title;
    std::string detail;
    bool showsConnect = false;

    bool operator==(const IncognitoVPNCard&) const = default;
};

// The browser's picture of the VPN connection, written into each session by
// the bridge; the chip, the new-tab pill and the incognito card derive their
// texts from it and never ask the VPN feature.
struct BrowserVPNStatus {
    enum class Phase {
        Disconnected,
        Connecting,
        Connected,
    };

    Phase phase = Phase::Disconnected;
    // The place the connection goes through, while connected to a chosen one.
    std::optional<std::string> regionName;
    BrowserVPNScope scope = BrowserVPNScope::Rule;
    // Whether a button may start a connection.
    bool canConnect = false;

    // What every session starts with.
    static BrowserVPNStatus unavailable() { return {}; }

    // The address field's chip; none shows no chip. The region is trimmed
    // here, so a name of spaces reads as no name.
    std::optional<std::string> addressChip() const;
    // The region is only tested for emptiness here, not trimmed.
    IncognitoVPNCard incognitoCard() const;

    bool operator==(const BrowserVPNStatus&) const = default;
};

}  // namespace qiv
