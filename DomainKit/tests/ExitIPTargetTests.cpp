#include "DomainKit/VPN/ExitIPTarget.h"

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
        {"123.45.67.89", true},  // digits only are fine; it is still a name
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

}  // namespace
}  // namespace qiv
