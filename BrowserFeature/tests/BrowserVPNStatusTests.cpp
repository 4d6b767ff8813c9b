#include "BrowserFeature/Rules/BrowserVPNStatus.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using BrowserVPNStatusPhase = BrowserVPNStatus::Phase;
using Tone = IncognitoVPNCard::Tone;

TEST(BrowserVPNScope, WordsAndTexts) {
    const struct {
        BrowserVPNScope scope;
        const char* word;
        const char* pill;
        const char* protection;
    } rows[] = {
        {BrowserVPNScope::Global, "global", "VPN 已连接 · 真实 IP 已隐藏", "网络服务商也无法查看你访问了哪些网站"},
        {BrowserVPNScope::Rule, "rule", "VPN 已连接 · 海外流量已加密", "网络服务商无法查看你访问了哪些海外网站"},
        {BrowserVPNScope::InboundCN, "inboundCN", "VPN 已连接 · 回国专线", "访问国内服务经回国专线加密"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(toWire(row.scope), row.word);
        EXPECT_EQ(fromWire<BrowserVPNScope>(row.word), row.scope);
        EXPECT_EQ(connectedPill(row.scope), row.pill);
        EXPECT_EQ(incognitoProtection(row.scope), row.protection);
    }
    for (const char* other : {"", "Global", "inboundcn", "rule "}) {
        EXPECT_EQ(fromWire<BrowserVPNScope>(other), std::nullopt) << other;
    }
}

TEST(BrowserVPNStatus, ChipAndIncognitoCardByPhaseRegionAndSwitch) {
    const std::string rule = "网络服务商无法查看你访问了哪些海外网站";
    const std::string global = "网络服务商也无法查看你访问了哪些网站";
    const struct {
        const char* name;
        BrowserVPNStatus status;
        std::optional<std::string> chip;
        IncognitoVPNCard card;
    } rows[] = {
        {"unavailable",
         BrowserVPNStatus::unavailable(),
         std::nullopt,
         {Tone::Warning, "VPN 未开启", "开启 VPN 后，" + rule, false}},
        {"off, may connect",
         {BrowserVPNStatusPhase::Disconnected, std::nullopt, BrowserVPNScope::Global, true},
         std::nullopt,
         {Tone::Warning, "VPN 未开启", "开启 VPN 后，" + global, true}},
        {"connecting never offers connect",
         {BrowserVPNStatusPhase::Connecting, "日本", BrowserVPNScope::Rule, true},
         std::nullopt,
         {Tone::Protected, "VPN 连接中…", "开启 VPN 后，" + rule, false}},
        {"connected, no region",
         {BrowserVPNStatusPhase::Connected, std::nullopt, BrowserVPNScope::Rule, true},
         "VPN 加速中",
         {Tone::Protected, "VPN 已开启", rule, false}},
        {"connected, region",
         {BrowserVPNStatusPhase::Connected, "日本", BrowserVPNScope::Global, false},
         "VPN 加速中 · 日本",
         {Tone::Protected, "VPN 已开启", "出口 IP 为日本节点 · " + global, false}},
        {"connected, padded region",
         {BrowserVPNStatusPhase::Connected, "\n 日本 \t", BrowserVPNScope::Rule, false},
         "VPN 加速中 · 日本",
         {Tone::Protected, "VPN 已开启", "出口 IP 为\n 日本 \t节点 · " + rule, false}},
        // The chip trims; the card only asks whether the name is empty.
        {"connected, spaces only",
         {BrowserVPNStatusPhase::Connected, "   ", BrowserVPNScope::Rule, false},
         "VPN 加速中",
         {Tone::Protected, "VPN 已开启", "出口 IP 为   节点 · " + rule, false}},
        {"connected, empty region",
         {BrowserVPNStatusPhase::Connected, "", BrowserVPNScope::InboundCN, false},
         "VPN 加速中",
         {Tone::Protected, "VPN 已开启", "访问国内服务经回国专线加密", false}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.status.addressChip(), row.chip) << row.name;
        EXPECT_EQ(row.status.incognitoCard(), row.card) << row.name;
    }
}

TEST(BrowserVPNStatus, EqualityComparesEveryField) {
    const BrowserVPNStatus base{BrowserVPNStatusPhase::Connected, "日本", BrowserVPNScope::Rule, true};
    auto changed = [&](auto change) {
        BrowserVPNStatus other = base;
        change(other);
        return other;
    };
    EXPECT_EQ(base, changed([](auto&) {}));
    EXPECT_NE(base, changed([](auto& s) { s.phase = BrowserVPNStatusPhase::Connecting; }));
    EXPECT_NE(base, changed([](auto& s) { s.regionName = std::nullopt; }));
    EXPECT_NE(base, changed([](auto& s) { s.scope = BrowserVPNScope::Global; }));
    EXPECT_NE(base, changed([](auto& s) { s.canConnect = false; }));
}

}  // namespace
}  // namespace qiv
