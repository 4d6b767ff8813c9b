#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"

#include <optional>
#include <string>

// The channel code bound to the account. These records declare their wire keys
// themselves ("channel_code", ...): replies are read with the keys as sent
// (snake-case conversion off); a reader that converts keys would present
// "channelCode" and the read would fail. Writing with conversion on leaves the
// declared keys unchanged.
namespace qiv {

// The reply of fetching and of binding the channel.
struct ChannelDTO {
    std::string channelCode;
    std::string method;  // how the code was bound, as the server words it
    std::optional<Date> boundAt;

    static ChannelDTO decode(const JSONObjectReader& reader);

    bool operator==(const ChannelDTO&) const = default;
};

// The body of binding a channel code.
struct ChannelBindDTO {
    std::string channelCode;
    std::string ticket;  // always written, also when empty (the application sends "")

    void encode(JSONObjectWriter& writer) const;

    bool operator==(const ChannelBindDTO&) const = default;
};

}  // namespace qiv
