#include "TunnelSupport/Routing/TunnelRouteExclusion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qiv {
namespace {

namespace Exclusion = TunnelRouteExclusion;

TEST(TunnelRouteExclusion, AddressLiterals) {
    struct Case {
        std::string text;
        bool v4;
        bool v6;
    };
    const Case cases[] = {
        {"", false, false},
        {"192.0.2.1", true, false},
        {" 192.0.2.1", false, false},
        {"192.0.2", false, false},
        {"192.0.2.256", false, false},
        {"::1", false, true},
        {"fe80::1%eth0", false, false},
        {"[::1]", false, false},
        {"example.com", false, false},
        {std::string("1.2.3.4\0junk", 12), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Exclusion::isIPv4Literal(c.text), c.v4) << c.text;
        EXPECT_EQ(Exclusion::isIPv6Literal(c.text), c.v6) << c.text;
        EXPECT_EQ(Exclusion::isIPLiteral(c.text), c.v4 || c.v6) << c.text;
    }
}

TEST(TunnelRouteExclusion, Plans) {
    EXPECT_EQ(Exclusion::plan(" [2001:db8::5] ", {"192.0.2.9"}), (Exclusion::Plan{{}, {"2001:db8::5"}}));
    EXPECT_EQ(Exclusion::plan("198.51.100.7", {"192.0.2.9"}), (Exclusion::Plan{{"198.51.100.7"}, {}}));
    EXPECT_EQ(Exclusion::plan("node.example", {"192.0.2.9", "nonsense", "", "2001:db8::1", "192.0.2.9", " 192.0.2.8"}),
              (Exclusion::Plan{{"192.0.2.9"}, {"2001:db8::1"}}));
    EXPECT_TRUE(Exclusion::plan("node.example", {}).isEmpty());
}

TEST(TunnelRouteExclusion, ResolvingLiteralsAndNamesThatDoNotResolve) {
    EXPECT_EQ(Exclusion::resolveAddresses("[2001:db8::5]"), std::vector<std::string>{"2001:db8::5"});
    EXPECT_EQ(Exclusion::resolveAddresses(" 192.0.2.1\n"), std::vector<std::string>{"192.0.2.1"});
    EXPECT_TRUE(Exclusion::resolveAddresses("  ").empty());
    EXPECT_TRUE(Exclusion::resolveAddresses("no-such-host.invalid").empty());
    const auto local = Exclusion::resolveAddresses("localhost");
    for (const auto& address : local) EXPECT_TRUE(Exclusion::isIPLiteral(address)) << address;
}

}  // namespace
}  // namespace qiv
