#include "QivBrowser/App/Bridges/ExternalLinkPolicy.h"

#include <gtest/gtest.h>

#include <vector>

namespace qiv::test {
namespace {

// An https address, a mail to one plain address, or a new mail whose one
// field is its body, with nothing a mail program could read as a recipient,
// a header or an attachment.
TEST(ExternalLinkPolicyTest, OnlyHttpsAndAPlainMailAddressLeaveTheApplication) {
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://example.com/help", true},
        {"HTTPS://example.com", true},
        {"mailto:support@example.com", true},
        {"MAILTO:support@qiv.example", true},
        {"http://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"divoza://home", false},
        {"not a url", false},
        {"mailto:", false},
        {"mailto:support", false},
        {"mailto:@example.com", false},
        {"mailto:support@", false},
        {"mailto:a@b@example.com", false},
        {"mailto:a@example.com,b@example.com", false},
        {"mailto:support@example.com?subject=hi", false},
        {"mailto:support@example.com?attach=/etc/passwd", false},
        {"mailto:support@example.com?", false},
        {"mailto:support@example.com&cc=x", false},
        {"mailto:support@example.com%3Fcc=x", false},
        {"mailto:support@example.com/x", false},
        {"mailto://support@example.com", false},
        {"mailto:support@example.com#x", false},
        {"mailto:sup%25port@example.com", false},
        {"mailto:sup port@example.com", false},
        {"mailto:support%0A@example.com", false},
        {"mailto:support%0D%0Abcc:x@example.com", false},
        {"mailto:sup\tport@example.com", false},
        {"mailto:sup\x01port@example.com", false},
        {"mailto:?body=%E9%82%80%E8%AF%B7%20https%3A%2F%2Fqiv.example%2Fi%2FQIVDM1", true},
        {"mailto:?body=a%26cc%3Dx%40example.com", true},
        {"mailto:?body=", true},
        {"mailto:?body=x&cc=x@example.com", false},
        {"mailto:?body=x&attach=/etc/passwd", false},
        {"mailto:?subject=x", false},
        {"mailto:?subject=x&body=y", false},
        {"mailto:?cc=x@example.com", false},
        {"mailto:?", false},
        {"mailto:?body=x#f", false},
        {"mailto:support@example.com?body=x", false},
        {"mailto:%3Fbody=x", false},
        {"mailto://host?body=x", false},
    };
    for (const auto& c : cases) {
        const QUrl url(QString::fromLatin1(c.address));
        EXPECT_EQ(ExternalLinkPolicy::allows(url), c.opens) << c.address;
    }
}

// The opener is asked only for an address the policy allows; its answer is the link's.
TEST(ExternalLinkPolicyTest, OpensOnlyAllowedAddressesThroughTheOpener) {
    std::vector<QUrl> opened;
    bool opens = true;
    const ExternalLinkPolicy policy([&](const QUrl& url) {
        opened.push_back(url);
        return opens;
    });
    const QUrl help(QStringLiteral("https://example.com/help"));
    EXPECT_TRUE(policy.open(help));
    EXPECT_FALSE(policy.open(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_EQ(opened, std::vector<QUrl>{help});
    opens = false;
    EXPECT_FALSE(policy.open(help));
    EXPECT_EQ(opened.size(), 2u);
}

}  // namespace
}  // namespace qiv::test
