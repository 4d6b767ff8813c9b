#include "QivBrowser/App/Bridges/BrowserShellBridge.h"

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using K = VPNHomeModel::Phase::Kind;
using P = BrowserVPNStatus::Phase;

TrayConnectionSummary summary(std::optional<QString> flag) {
    TrayConnectionSummary made;
    made.flag = std::move(flag);
    made.nodeTitle = QStringLiteral("东京 02");
    return made;
}

// The browser's picture of every VPN model phase: the region only while
// connected, and only from a summary that names a flag.
TEST(BrowserShellBridgeVPN, PhaseTable) {
    struct Case {
        K kind;
        bool flag;
        P phase;
        std::optional<std::string> region;
    };
    const std::vector<Case> cases{
        {K::AwaitingUser, true, P::Connecting, std::nullopt},    {K::Retrying, true, P::Connecting, std::nullopt},
        {K::Idle, true, P::Disconnected, std::nullopt},          {K::Preparing, true, P::Connecting, std::nullopt},
        {K::Connecting, true, P::Connecting, std::nullopt},      {K::Connected, true, P::Connected, "东京 02"},
        {K::Connected, false, P::Connected, std::nullopt},       {K::Reasserting, true, P::Connecting, std::nullopt},
        {K::Disconnecting, true, P::Disconnected, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const auto status = BrowserShellBridge::vpnStatus(
            c.kind, ProtectionScope::Global,
            summary(c.flag ? std::optional<QString>(QStringLiteral("🇯🇵")) : std::nullopt), true);
        EXPECT_EQ(status.phase, c.phase);
        EXPECT_EQ(status.regionName, c.region);
        EXPECT_EQ(status.scope, BrowserVPNScope::Global);
        EXPECT_TRUE(status.canConnect);
    }
}

TEST(BrowserShellBridgeVPN, ScopesMapCaseByCase) {
    const std::vector<std::pair<ProtectionScope, BrowserVPNScope>> cases{
        {ProtectionScope::Global, BrowserVPNScope::Global},
        {ProtectionScope::Rule, BrowserVPNScope::Rule},
        {ProtectionScope::InboundCN, BrowserVPNScope::InboundCN},
    };
    for (const auto& [scope, expected] : cases) {
        EXPECT_EQ(BrowserShellBridge::vpnStatus(K::Idle, scope, {}, false).scope, expected);
    }
}

}  // namespace
}  // namespace qiv::test
