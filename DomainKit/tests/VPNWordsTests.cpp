#include "DomainKit/VPN/ExitIP.h"
#include "DomainKit/VPN/Node.h"
#include "DomainKit/VPN/NodeCatalog.h"
#include "DomainKit/VPN/Pinning.h"
#include "DomainKit/VPN/TunnelProfile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qiv {
namespace {

// Every case has its word, the word reads back to the case, and a word that
// differs only in letter case or by padding is not recognised.
template <typename Enum>
void expectWords(const std::vector<std::pair<Enum, std::string>>& table) {
    for (const auto& [value, word] : table) {
        EXPECT_EQ(toWire(value), word);
        EXPECT_EQ(fromWire<Enum>(word), value) << word;
        std::string upper = word;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(fromWire<Enum>(upper), std::nullopt) << upper;
        EXPECT_EQ(fromWire<Enum>(" " + word), std::nullopt) << word;
    }
    EXPECT_EQ(fromWire<Enum>(""), std::nullopt);
}

TEST(VPNWords, NodeWords) {
    expectWords<Region>({{Region::Apac, "apac"},
                         {Region::Na, "na"},
                         {Region::Eu, "eu"},
                         {Region::Sa, "sa"},
                         {Region::Me, "me"},
                         {Region::Af, "af"},
                         {Region::Oc, "oc"}});
    expectWords<RouteType>(
        {{RouteType::Outbound, "outbound"}, {RouteType::InboundCN, "inbound_cn"}, {RouteType::Unknown, "unknown"}});
    expectWords<AreaCode>({{AreaCode::East, "east"},
                           {AreaCode::South, "south"},
                           {AreaCode::North, "north"},
                           {AreaCode::Central, "central"},
                           {AreaCode::Southwest, "southwest"},
                           {AreaCode::Northwest, "northwest"},
                           {AreaCode::Northeast, "northeast"},
                           {AreaCode::Unknown, "unknown"}});
    expectWords<LoadLevel>({{LoadLevel::Normal, "normal"},
                            {LoadLevel::Busy, "busy"},
                            {LoadLevel::Full, "full"},
                            {LoadLevel::Maintenance, "maintenance"},
                            {LoadLevel::Unknown, "unknown"}});
    EXPECT_EQ(fromWire<Region>("asia"), std::nullopt) << "no region for a word outside the list";
    EXPECT_EQ(fromWire<RouteType>("inbound"), std::nullopt);
}

TEST(VPNWords, AreaCodeFromContractKeepsAbsenceAndTurnsStrangeWordsIntoUnknown) {
    const std::pair<std::optional<std::string_view>, std::optional<AreaCode>> cases[] = {
        {std::nullopt, std::nullopt},   {"east", AreaCode::East},    {"northeast", AreaCode::Northeast},
        {"unknown", AreaCode::Unknown}, {"East", AreaCode::Unknown}, {"west", AreaCode::Unknown},
        {"", AreaCode::Unknown},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(areaCodeFromContract(word), expected) << word.value_or("<absent>");
    }
}

TEST(VPNWords, LoadLevelFromContractKeepsAbsenceAndTurnsStrangeWordsIntoUnknown) {
    const std::pair<std::optional<std::string_view>, std::optional<LoadLevel>> cases[] = {
        {std::nullopt, std::nullopt},    {"normal", LoadLevel::Normal}, {"maintenance", LoadLevel::Maintenance},
        {"unknown", LoadLevel::Unknown}, {"BUSY", LoadLevel::Unknown},  {"overloaded", LoadLevel::Unknown},
        {"", LoadLevel::Unknown},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(loadLevelFromContract(word), expected) << word.value_or("<absent>");
    }
}

TEST(VPNWords, PinSelectionFamilyRoutingAndMatchWords) {
    expectWords<PinScope>({{PinScope::Node, "node"},
                           {PinScope::Country, "country"},
                           {PinScope::Province, "province"},
                           {PinScope::Unknown, "unknown"}});
    expectWords<NodeSelection>({{NodeSelection::Auto, "auto"}, {NodeSelection::Pinnable, "pinnable"}});
    expectWords<ExitIPFamily>(
        {{ExitIPFamily::IPv4, "ipv4"}, {ExitIPFamily::IPv6, "ipv6"}, {ExitIPFamily::Unknown, "unknown"}});
    expectWords<TunnelProfile::RoutingMode>(
        {{TunnelProfile::RoutingMode::Rule, "rule"}, {TunnelProfile::RoutingMode::Global, "global"}});
    expectWords<TunnelProfile::MatchReason>({{TunnelProfile::MatchReason::Pinned, "pinned"},
                                             {TunnelProfile::MatchReason::Sticky, "sticky"},
                                             {TunnelProfile::MatchReason::LatencyHint, "latency_hint"},
                                             {TunnelProfile::MatchReason::BestScore, "best_score"}});
    EXPECT_EQ(fromWire<TunnelProfile::MatchReason>("latencyHint"), std::nullopt) << "the wire word is snake case";
}

}  // namespace
}  // namespace qiv
