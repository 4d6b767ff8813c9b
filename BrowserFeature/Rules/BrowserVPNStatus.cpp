#include "BrowserFeature/Rules/BrowserVPNStatus.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "CoreKit/Unicode.h"

namespace qiv {

std::string_view toWire(BrowserVPNScope scope) {
    switch (scope) {
        case BrowserVPNScope::Global: return "global";
        case BrowserVPNScope::Rule: return "rule";
        case BrowserVPNScope::InboundCN: return "inboundCN";
    }
    return "rule";
}

template <>
std::optional<BrowserVPNScope> fromWire<BrowserVPNScope>(std::string_view word) {
    for (const auto scope : {BrowserVPNScope::Global, BrowserVPNScope::Rule, BrowserVPNScope::InboundCN}) {
        if (toWire(scope) == word) return scope;
    }
    return std::nullopt;
}

QString connectedPill(BrowserVPNScope scope) {
    switch (scope) {
        case BrowserVPNScope::Global: return BrowserStrings::vpnConnectedGlobal();
        case BrowserVPNScope::Rule: return BrowserStrings::vpnConnectedRule();
        case BrowserVPNScope::InboundCN: return BrowserStrings::vpnConnectedInboundCN();
    }
    return {};
}

QString incognitoProtection(BrowserVPNScope scope) {
    switch (scope) {
        case BrowserVPNScope::Global: return BrowserStrings::vpnProtectionGlobal();
        case BrowserVPNScope::Rule: return BrowserStrings::vpnProtectionRule();
        case BrowserVPNScope::InboundCN: return BrowserStrings::vpnProtectionInboundCN();
    }
    return {};
}

std::optional<std::string> BrowserVPNStatus::addressChip() const {
    if (phase != Phase::Connected) return std::nullopt;
    std::string chip = BrowserStrings::vpnAccelerating().toStdString();
    if (!regionName) return chip;
    const std::string name = unicode::trimWhitespace(*regionName);
    if (name.empty()) return chip;
    return chip + " · " + name;
}

IncognitoVPNCard BrowserVPNStatus::incognitoCard() const {
    const std::string protection = incognitoProtection(scope).toStdString();
    const std::string whenOn = BrowserStrings::vpnWhenOnPrefix().toStdString() + protection;
    switch (phase) {
        case Phase::Disconnected:
            return {IncognitoVPNCard::Tone::Warning, BrowserStrings::vpnOff().toStdString(), whenOn, canConnect};
        case Phase::Connecting:
            return {IncognitoVPNCard::Tone::Protected, BrowserStrings::vpnConnecting().toStdString(), whenOn, false};
        case Phase::Connected: break;
    }
    const std::string detail = regionName && !regionName->empty()
                                   ? BrowserStrings::vpnExitPrefix().toStdString() + *regionName +
                                         BrowserStrings::vpnExitSuffix().toStdString() + protection
                                   : protection;
    return {IncognitoVPNCard::Tone::Protected, BrowserStrings::vpnOn().toStdString(), detail, false};
}

}  // namespace qiv
