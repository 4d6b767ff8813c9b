#include "CoreKit/Base64.h"
#include "SettingsFeature/About/UpdateFeedPolicy.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

TEST(UpdateFeedPolicy, PublicKeys) {
    Bytes key(32);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    key[0] = 0xfb, key[1] = 0xef, key[2] = 0xbe;  // "++++"
    const std::string canonical = Base64::encode(key);
    ASSERT_EQ(canonical.size(), 44u);
    ASSERT_TRUE(canonical.starts_with("++++"));
    std::string urlSafe = canonical;
    for (char& c : urlSafe) c = c == '+' ? '-' : c == '/' ? '_' : c;
    // The last character before the padding carries two spare bits, zero in
    // the canonical form; the next letter of the alphabet sets one.
    std::string spareBits = canonical;
    spareBits[42] = static_cast<char>(spareBits[42] + 1);

    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {canonical, true},
        {"", false},
        {Base64::encode(Bytes(32, 0)), false},
        {Base64::encode(Bytes(31, 9)), false},
        {Base64::encode(Bytes(33, 9)), false},
        {canonical.substr(0, 43), false},
        {canonical + "\n", false},
        {" " + canonical + " ", false},
        {urlSafe, false},
        {spareBits, false},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdateFeedPolicy::validPublicKey(c.text), c.valid) << c.text;
}

TEST(UpdateFeedPolicy, FeedAddresses) {
    const std::set<std::string> hosts{"updates.qiv.example", "Mirror.Qiv.Example"};
    const struct {
        std::optional<std::string> url;
        bool approved;
    } cases[] = {
        {"https://updates.qiv.example/appcast.xml?channel=beta", true},
        {"https://UPDATES.Qiv.Example/appcast.xml", true},
        {"https://updates.qiv.example:443/appcast.xml", true},
        {"https://updates.qiv.example", true},
        {std::nullopt, false},
        {"https://beta.updates.qiv.example/appcast.xml", false},
        {"https://updates.qiv.example./appcast.xml", false},
        {"https://mirror.qiv.example/appcast.xml", false},  // the set's entry is not lower case
        {"http://updates.qiv.example/appcast.xml", false},
        {"HTTPS://updates.qiv.example/appcast.xml", false},
        {"https://updates.qiv.example:8443/appcast.xml", false},
        {"https://updates.qiv.example:80/appcast.xml", false},
        {"https://updates.qiv.example:/appcast.xml", false},
        {"https://user@updates.qiv.example/appcast.xml", false},
        {"https://user:secret@updates.qiv.example/appcast.xml", false},
        {"https://:@updates.qiv.example/appcast.xml", false},
        {"https://updates.qiv.example/appcast.xml#", false},
        {"https://updates.qiv.example/appcast.xml#top", false},
        {"https:///appcast.xml", false},
        {"https:updates.qiv.example/appcast.xml", false},
        {"//updates.qiv.example/appcast.xml", false},
        {"https://updates.qiv.example/app cast.xml", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto approved = UpdateFeedPolicy::approvedFeed(c.url, hosts);
        EXPECT_EQ(approved.has_value(), c.approved) << c.url.value_or("<none>");
        if (approved) {
            EXPECT_EQ(approved, c.url) << "given back unchanged";
            EXPECT_EQ(UpdateFeedPolicy::approvedFeed(*approved, hosts), approved) << "and approved again";
        }
    }
    EXPECT_FALSE(UpdateFeedPolicy::approvedFeed("https://updates.qiv.example/a", {}));
}

TEST(UpdateFeedPolicy, HostSetting) {
    EXPECT_EQ(UpdateFeedPolicy::hostSet(" Updates.Qiv.Example ,,\tmirror.qiv.example, ,"),
              (std::set<std::string>{"updates.qiv.example", "mirror.qiv.example"}));
    EXPECT_EQ(UpdateFeedPolicy::hostSet(""), std::set<std::string>{});
    EXPECT_EQ(UpdateFeedPolicy::hostSet("a.example\n"), std::set<std::string>{"a.example\n"})
        << "line breaks are not trimmed";
}

}  // namespace
}  // namespace qiv
