#pragma once

#include "CoreKit/KeychainGroupResolver.h"
#include "CoreKit/SecureStore.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qiv {

// A secure store that decides on first use whether the shared access group
// works (by probing it) and otherwise falls back to the default group, then
// forwards every operation to the store it chose.
//
// The decision is made once per successful resolution, under a lock, so
// concurrent first operations share one probe. When the group is unavailable
// and falling back is not allowed, the operation fails with
// accessGroupUnavailable and the next operation probes again. Forwarded
// operations run outside the lock; their failures pass through unchanged.
class ResolvingSecureStore final : public SecureStore {
public:
    // Makes the store for an access group (none: the default group). Called
    // under the lock, from whichever thread resolves.
    using MakeStore = std::function<std::shared_ptr<SecureStore>(const std::optional<std::string>& accessGroup)>;
    // Told every decision, exactly once per resolution attempt, under the lock.
    using OnDecision = std::function<void(KeychainGroupDecision)>;

    // An empty access group is the same as none.
    ResolvingSecureStore(std::optional<std::string> accessGroup, bool allowFallback, MakeStore makeStore,
                         OnDecision onDecision = {});

    std::optional<Bytes> get(const std::string& key) override;
    void set(const Bytes& data, const std::string& key) override;
    void remove(const std::string& key) override;

private:
    SecureStore& resolve();

    std::optional<std::string> accessGroup_;
    bool allowFallback_;
    MakeStore makeStore_;
    OnDecision onDecision_;
    std::mutex lock_;
    std::shared_ptr<SecureStore> resolved_;
};

}  // namespace qiv
