#pragma once

#include "DomainKit/VPN/VPNLocalStoring.h"

#include <mutex>
#include <optional>
#include <vector>

namespace qiv {

// The VPN feature's local state in memory only: it returns exactly what was
// saved, with no limit or order of its own. Any thread.
class InMemoryVPNLocalStore final : public VPNLocalStoring {
public:
    InMemoryVPNLocalStore(std::vector<RecentNodeEntry> recent, std::optional<ProtectionScope> scope)
        : recent_(std::move(recent)), scope_(scope) {}

    std::vector<RecentNodeEntry> loadRecentNodes() const override {
        std::lock_guard guard(lock_);
        return recent_;
    }
    void saveRecentNodes(const std::vector<RecentNodeEntry>& entries) override {
        std::lock_guard guard(lock_);
        recent_ = entries;
    }
    std::optional<ProtectionScope> loadLastScope() const override {
        std::lock_guard guard(lock_);
        return scope_;
    }
    void saveLastScope(ProtectionScope scope) override {
        std::lock_guard guard(lock_);
        scope_ = scope;
    }
    void clear() override {
        std::lock_guard guard(lock_);
        recent_.clear();
        scope_.reset();
    }

private:
    mutable std::mutex lock_;
    std::vector<RecentNodeEntry> recent_;
    std::optional<ProtectionScope> scope_;
};

}  // namespace qiv
