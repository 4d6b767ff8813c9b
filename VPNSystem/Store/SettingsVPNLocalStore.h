#pragma once

#include "CoreKit/KeyValueStore.h"
#include "DomainKit/VPN/VPNLocalStoring.h"

namespace qiv {

// The VPN feature's local state in the application's settings: the recent
// places as JSON bytes under "vpn.recentNodes", the last protection scope as
// its word under "vpn.lastScope". A value of the wrong form under either key
// (text where bytes belong, bytes where a word belongs, a list of which any
// entry does not read, an unknown word) reads as absent and is left as it is
// until the next save replaces it. Keeps no state of its own; `settings`
// must outlive the store.
class SettingsVPNLocalStore final : public VPNLocalStoring {
public:
    static constexpr const char* recentKey = "vpn.recentNodes";
    static constexpr const char* scopeKey = "vpn.lastScope";

    explicit SettingsVPNLocalStore(KeyValueStore& settings) : settings_(settings) {}

    std::vector<RecentNodeEntry> loadRecentNodes() const override;
    void saveRecentNodes(const std::vector<RecentNodeEntry>& entries) override;
    std::optional<ProtectionScope> loadLastScope() const override;
    void saveLastScope(ProtectionScope scope) override;
    void clear() override;

private:
    KeyValueStore& settings_;
};

}  // namespace qiv
