#include "DomainKit/VPN/ExitIPTarget.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace qiv {
namespace {

// n one-letter labels joined by dots: 2n - 1 bytes.
std::string labels(int count) {
    std::string host = "a";
    for (int i = 1; i < count; ++i) host += ".a";
    return host;
}

TEST(ExitIPTarget, IsValidHost) {
    const std::string label63(63, 'a');
    const std::pair<std::string, bool> cases[] = {
        {"ip.example.com", true},
        {"a.b", true},
        {"x-1.0-9.cn", true},
        {"123.45.67.89", true},  // a canonical dotted quad reaches exactly itself
        {"", false},
        {"localhost", false},  // one label
        {".", false},
        {"example.com.", false},  // trailing dot: an empty last label
        {".example.com", false},
        {"a..b", false},
        {"Example.com", false},  // upper case is refused, not folded
        {"ip.EXAMPLE.com", false},
        {"-a.com", false},
        {"a-.com", false},
        {"a.com-", false},
        {"a_b.com", false},
        {"a b.com", false},
        {"a.com:443", false},
        {"a.com/x", false},
        {"user@a.com", false},
        {"[::1]", false},
        {"xn--fiqs8s.cn", true},  // the ASCII form of an international name
        {"中国.cn", false},
        {std::string("a\0b.com", 7), false},
        {label63 + ".com", true},
        {label63 + "a.com", false},    // 64-character label
        {labels(127), true},           // 253 bytes
        {labels(126) + ".ab", false},  // 254 bytes
    };
    for (const auto& [host, valid] : cases) {
        EXPECT_EQ(ExitIPTarget::isValidHost(host), valid) << host << " (" << host.size() << " bytes)";
    }
    EXPECT_EQ(labels(127).size(), 253u);
}

// The host a request reaches, as the client builds its address and sends it.
std::string hostReached(const std::string& host) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromStdString(host), QUrl::StrictMode);
    return url.host(QUrl::FullyEncoded).toStdString();
}

// Names ending in a number are IPv4 addresses to the URL and the resolver; every
// form other than the canonical dotted quad is refused, since it may reach another
// address than the one checked (and the request carries the bearer token).
TEST(ExitIPTarget, NumericNamesOnlyAsCanonicalDottedQuads) {
    const std::pair<std::string, bool> cases[] = {
        {"192.0.2.1", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"10.0.0.10", true},
        // Shorthand that reaches another address.
        {"127.1", false},       // 127.0.0.1
        {"0x7f.1", false},      // 127.0.0.1
        {"0177.0.0.1", false},  // octal: 127.0.0.1
        {"1.5", false},         // 1.0.0.5
        {"1.2.3", false},       // 1.2.0.3
        {"01.2.3.4", false},    // a leading zero
        {"1.2.3.04", false},
        {"0x7f.0.0.1", false},
        {"127.0.0.0x1", false},
        {"1.2.3.256", false},  // not an octet
        {"1.2.3.4.5", false},  // five parts
        {"08.1.1.1", false},   // not even octal
        // A name that ends in a number is read as an address too.
        {"a.123", false},
        {"example.0x1", false},
        {"a.0x", false},
        {"ip.example.4294967295", false},
        // A numeric label elsewhere leaves a name a name.
        {"0x7f.example.com", true},
        {"127.0.0.1.example.com", true},
        {"1.2.3.4x", true},
        {"a.1e5", true},
        {"a.0xg", true},
    };
    for (const auto& [host, valid] : cases) {
        EXPECT_EQ(ExitIPTarget::isValidHost(host), valid) << host;
    }
    // The fault this guards against: the client's own URL turns shorthand into another host.
    EXPECT_EQ(hostReached("127.1"), "127.0.0.1");
    EXPECT_EQ(hostReached("0177.0.0.1"), "127.0.0.1");
    EXPECT_EQ(hostReached("1.5"), "1.0.0.5");
}

// Every accepted host is reached exactly as it was checked.
TEST(ExitIPTarget, AnAcceptedHostIsTheHostReached) {
    const std::string hosts[] = {"ip.example.com", "a.b",       "x-1.0-9.cn",       "123.45.67.89",
                                 "0.0.0.0",        "10.0.0.10", "0x7f.example.com", "xn--fiqs8s.cn",
                                 "1.2.3.4x",       "a.1e5",     labels(127)};
    for (const std::string& host : hosts) {
        ASSERT_TRUE(ExitIPTarget::isValidHost(host)) << host;
        EXPECT_EQ(hostReached(host), host);
    }
}

}  // namespace
}  // namespace qiv
