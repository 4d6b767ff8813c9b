#pragma once

#include <cstdint>
#include <string>

namespace qiv {

// The account and sign-in a channel-code request is made for; its answer is
// kept only while both are still current.
struct ChannelRequestScope {
    std::string accountId;
    std::int64_t authenticationGeneration = 0;

    bool operator==(const ChannelRequestScope&) const = default;
};

}  // namespace qiv
