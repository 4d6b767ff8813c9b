#include "VPNKit/Runtime/TunnelRenewalGuard.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using Rejection = TunnelRenewalGuard::Rejection;

SharedTunnelConfig installedFor(std::optional<std::string> accountId) {
    SharedTunnelConfig config;
    config.accountId = std::move(accountId);
    return config;
}

TEST(TunnelRenewalGuard, ChecksInOrder) {
    struct Case {
        const char* name;
        std::int64_t expected;
        std::int64_t current;
        bool connected;
        std::optional<SharedTunnelConfig> existing;
        std::optional<std::string> profileAccount;
        std::optional<Rejection> result;
    };
    const Case cases[] = {
        {"disconnected beats everything", 1, 2, false, std::nullopt, std::nullopt, Rejection::NotConnected},
        {"generation moved", 1, 2, true, installedFor("a"), "a", Rejection::GenerationChanged},
        {"nothing installed", 3, 3, true, std::nullopt, "a", Rejection::ConfigMissing},
        {"both accounts absent", 3, 3, true, installedFor(std::nullopt), std::nullopt, Rejection::AccountMismatch},
        {"profile without account", 3, 3, true, installedFor("a"), std::nullopt, Rejection::AccountMismatch},
        {"installed without account", 3, 3, true, installedFor(std::nullopt), "a", Rejection::AccountMismatch},
        {"letter case differs", 3, 3, true, installedFor("Acc-1"), "acc-1", Rejection::AccountMismatch},
        {"same account", 3, 3, true, installedFor("acc-1"), "acc-1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TunnelRenewalGuard::check(c.expected, c.current, c.connected, c.existing, c.profileAccount), c.result)
            << c.name;
    }
}

}  // namespace
}  // namespace qiv
