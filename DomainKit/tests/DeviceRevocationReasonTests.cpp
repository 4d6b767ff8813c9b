#include "DomainKit/Account/DeviceRevocationReason.h"

#include <gtest/gtest.h>

#include <utility>

namespace qiv {
namespace {

TEST(DeviceRevocationReason, ServerWordsRoundTrip) {
    const std::pair<DeviceRevocationReason, std::string_view> rows[] = {
        {DeviceRevocationReason::OverLimit, "over_limit"}, {DeviceRevocationReason::Kicked, "kicked"},
        {DeviceRevocationReason::Logout, "logout"},        {DeviceRevocationReason::Deleted, "deleted"},
        {DeviceRevocationReason::Rebind, "rebind"},        {DeviceRevocationReason::TokenReuse, "token_reuse"},
        {DeviceRevocationReason::Admin, "admin"},          {DeviceRevocationReason::Unknown, "unknown"},
    };
    for (const auto& [reason, word] : rows) {
        EXPECT_EQ(toWire(reason), word);
        EXPECT_EQ(fromWire<DeviceRevocationReason>(word), reason);
    }
}

TEST(DeviceRevocationReason, UndefinedWordsGiveNothingRatherThanUnknown) {
    for (const std::string_view word : {"", "Kicked", "over-limit", "banned", " admin"}) {
        EXPECT_EQ(fromWire<DeviceRevocationReason>(word), std::nullopt) << word;
    }
}

}  // namespace
}  // namespace qiv
