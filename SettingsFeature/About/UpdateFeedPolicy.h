#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qiv {

// The gate in front of the in-application updater: is the update public key
// usable, and may this feed address be handed to the updater. It only
// accepts or refuses; nothing is normalised, re-encoded or completed, so an
// approved address checks the same a second time. Pure; any thread.
class UpdateFeedPolicy {
public:
    UpdateFeedPolicy() = delete;

    // Canonical padded standard Base64 of 32 bytes, not all zero.
    static bool validPublicKey(std::string_view key);

    // The address exactly as given when, split as written, it is "https"
    // (exactly), has a host whose lower-case form is in `hosts` (exact match:
    // no sub-domains, no trailing-dot folding), no user or password part, no
    // fragment (an empty one counts) and no port but 443. Path and query are
    // not looked at. `hosts` must already be lower case.
    static std::optional<std::string> approvedFeed(std::optional<std::string_view> url,
                                                   const std::set<std::string>& hosts);

    // The host set of the comma-separated setting: pieces trimmed of spaces
    // and tabs (not line breaks), lower-cased, empty ones dropped.
    static std::set<std::string> hostSet(std::string_view setting);
};

}  // namespace qiv
