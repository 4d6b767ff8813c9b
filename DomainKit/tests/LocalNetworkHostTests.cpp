#include "DomainKit/Config/LocalNetworkHost.h"

#include <gtest/gtest.h>

#include <string>

namespace qiv {
namespace {

TEST(LocalNetworkHost, ClassifiesHostsAsWritten) {
    struct Case {
        std::string host;
        bool local;
    };
    const Case cases[] = {
        // Names.
        {"localhost", true},
        {"LOCALHOST.", true},
        {"printer.localhost", true},
        {"router.local", true},
        {"nas.home.arpa", true},
        {"notlocalhost", false},
        {"localhost.example.com", false},
        {"example.local.com", false},
        {"mylocal", false},
        {"example.com", false},
        {"", false},
        {".", false},
        // IPv4, every block and its neighbours.
        {"0.0.0.0", true},
        {"0.255.1.1", true},
        {"1.0.0.0", false},
        {"10.0.0.1", true},
        {"11.0.0.1", false},
        {"100.64.0.1", true},
        {"100.127.255.255", true},
        {"100.128.0.0", false},
        {"100.63.255.255", false},
        {"127.0.0.1", true},
        {"127.255.255.254", true},
        {"128.0.0.1", false},
        {"169.254.169.254", true},
        {"169.253.0.1", false},
        {"172.16.0.1", true},
        {"172.31.255.255", true},
        {"172.15.255.255", false},
        {"172.32.0.0", false},
        {"192.168.1.1", true},
        {"192.169.0.1", false},
        {"224.0.0.251", true},
        {"255.255.255.255", true},
        {"8.8.8.8", false},
        {"93.184.216.34", false},
        // IPv4 in the forms browsers read.
        {"127.1", true},
        {"0x7f000001", true},
        {"2130706433", true},
        {"0177.0.0.1", true},
        {"0x7f.0.0.1", true},
        {"192.168.1.1.", true},
        {"134744072", false},  // 8.8.8.8
        {"127.0.0.1.example.com", false},
        {"127.0.0.1 ", false},
        {"1.2.3.4.5", false},
        // IPv6.
        {"::1", true},
        {"[::1]", true},
        {"::", true},
        {"0:0:0:0:0:0:0:1", true},
        {"fe80::1", true},
        {"fe80::1%eth0", true},
        {"[FE80::abcd]", true},
        {"febf::1", true},
        {"fec0::1", true},
        {"fc00::1", true},
        {"fd12:3456::1", true},
        {"ff02::1", true},
        {"::ffff:127.0.0.1", true},
        {"::ffff:7f00:1", true},
        {"::ffff:192.168.0.1", true},
        {"::ffff:8.8.8.8", false},
        {"::127.0.0.1", true},
        {"64:ff9b::10.0.0.1", true},
        {"64:ff9b::8.8.8.8", false},
        {"2001:db8::1", false},
        {"2606:4700::1111", false},
        {"fb00::1", false},
        {"fe7f::1", false},
        {":::1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(LocalNetworkHost::isLocal(c.host), c.local);
    }
}

// The forms a browser reads as an address of this machine or its network,
// and look-alikes that are names or no address at all.
TEST(LocalNetworkHost, ReadsIPv4HostsAsABrowserDoes) {
    struct Case {
        std::string host;
        bool local;
    };
    const Case cases[] = {
        // Hexadecimal parts with no digits are 0.
        {"127.0x.0x.1", true},
        {"0x7f.0x.1", true},
        {"0x.0x.0x.0x", true},
        {"0x", true},
        {"0X7F.0X0.0X0.0X1", true},
        {"0x7F.1", true},
        // Octal, and shortened forms whose last part fills the bytes left.
        {"017700000001", true},
        {"0177.1", true},
        {"0300.0250.1", true},  // 192.168.0.1
        {"10.1", true},
        {"192.11010049", true},  // 192.168.1.1
        {"0", true},
        {"00", true},
        {"0.0", true},
        {"127.0.0.1.", true},
        {"127.0.0.1..", true},
        {"0x7f.0x00.0x00.0x01.", true},
        // Percent-encoded and full-width forms are read after decoding.
        {"127%2E0%2E0%2E1", true},
        {"%31%32%37.0.0.1", true},
        {"１２７.0.0.1", true},
        {"127。0。0。1", true},
        // Public addresses in the same forms.
        {"0x8.0x8.0x8.0x8", false},
        {"010.010.010.010", false},  // 8.8.8.8
        {"0x5db8d822", false},
        {"8.0x80808", false},
        // Not valid addresses: a part too big, too many parts, a digit
        // outside the part's base.
        {"1.2.3.256", false},
        {"127.0.0.0x100", false},
        {"256.0.0.1", false},
        {"127.0.0.1.1", false},
        {"0x7f.0.0.0.1", false},
        {"09.0.0.1", false},
        {"127.0.0.08", false},
        {"0x1g", false},
        {"4294967296", false},
        {"0x100000000", false},
        {"127.16777216", false},
        // Names that only look like numbers.
        {"0x7f.example", false},
        {"127.0.0.1x", false},
        {"x127.0.0.1", false},
        {"127.0.0.1.com", false},
        {"1e2", false},
        // The loopback name and its subdomains.
        {"localhost", true},
        {"LocalHost..", true},
        {"a.b.localhost", true},
        {"localhost%2E", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(LocalNetworkHost::isLocal(c.host), c.local);
    }
}

TEST(LocalNetworkHost, ReadsTheHostOfAURL) {
    struct Case {
        const char* url;
        bool local;
    };
    const Case cases[] = {
        {"https://127.0.0.1:631/", true},
        {"https://192.168.1.1/admin", true},
        {"http://[::1]:8080/", true},
        {"https://[fe80::1]/", true},
        {"https://Localhost./x", true},
        {"http://0x7f.1/", true},
        {"http://2130706433/", true},
        {"http://127.0x.0x.1/", true},
        {"http://0x7f.0x.1/", true},
        {"http://0x.0x.0x.0x/", true},
        {"http://0x7f.1./", true},
        {"http://127.0.0.1.:8080/", true},
        {"http://a.localhost/", true},
        {"http://[::ffff:7f00:1]/", true},
        {"http://[::ffff:127.0.0.1]/", true},
        {"http://0x8.0x8.0x8.0x8/", false},
        {"https://example.com/127.0.0.1", false},
        {"https://user@example.com/", false},
        {"file:///etc/passwd", false},
        {"https://qiv.example/download", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(LocalNetworkHost::isLocal(QUrl(QString::fromUtf8(c.url))), c.local);
    }
}

}  // namespace
}  // namespace qiv
