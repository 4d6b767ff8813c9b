#include "DomainKit/VPN/ProtectionScope.h"
#include "DomainKit/VPN/RecentNodeEntry.h"

#include "CoreKit/JSONCoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qiv {
namespace {

TEST(ProtectionScope, StoredWords) {
    struct Case {
        std::string word;
        std::optional<ProtectionScope> scope;
    };
    const std::vector<Case> cases{
        {"global", ProtectionScope::Global},
        {"rule", ProtectionScope::Rule},
        {"inbound_cn", ProtectionScope::InboundCN},
        {"inboundCN", std::nullopt},  // the case's name, not its word
        {"Global", std::nullopt},
        {"RULE", std::nullopt},
        {" rule", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromWire<ProtectionScope>(c.word), c.scope) << c.word;
        if (c.scope) EXPECT_EQ(toWire(*c.scope), c.word);
    }
}

TEST(RecentNodeEntry, CodesExactlyItsFourTextMembers) {
    const RecentNodeEntry entry{"country", "JP", "JP", "日本"};
    EXPECT_EQ(JSONCoding::encode(entry, false),
              R"({"countryCode":"JP","scope":"country","title":"日本","value":"JP"})");
    EXPECT_EQ(JSONCoding::decode<RecentNodeEntry>(JSONCoding::encode(entry, false), false), entry);
    // Extra members are ignored; the four are all required texts.
    EXPECT_EQ(JSONCoding::decode<RecentNodeEntry>(
                  R"({"scope":"country","value":"JP","countryCode":"JP","title":"日本","x":1})", false),
              entry);
    const std::vector<std::string> broken{
        R"({"scope":"country","value":"JP","countryCode":"JP"})",
        R"({"scope":"country","value":"JP","countryCode":"JP","title":1})",
        R"({"scope":"country","value":"JP","countryCode":"JP","title":null})",
        R"({"scope":"country","value":"JP","country_code":"JP","title":"日本"})",
        R"(["country","JP","JP","日本"])",
    };
    for (const auto& text : broken) {
        EXPECT_THROW((void)JSONCoding::decode<RecentNodeEntry>(text, false), JSONDecodingError) << text;
    }
}

}  // namespace
}  // namespace qiv
