#include "CoreKit/ResolvingSecureStore.h"

#include <stdexcept>
#include <utility>

namespace qiv {

ResolvingSecureStore::ResolvingSecureStore(std::optional<std::string> accessGroup, bool allowFallback,
                                           MakeStore makeStore, OnDecision onDecision)
    : accessGroup_(std::move(accessGroup)),
      allowFallback_(allowFallback),
      makeStore_(std::move(makeStore)),
      onDecision_(std::move(onDecision)) {
    if (accessGroup_ && accessGroup_->empty()) accessGroup_.reset();
}

std::optional<Bytes> ResolvingSecureStore::get(const std::string& key) {
    return resolve().get(key);
}

void ResolvingSecureStore::set(const Bytes& data, const std::string& key) {
    resolve().set(data, key);
}

void ResolvingSecureStore::remove(const std::string& key) {
    resolve().remove(key);
}

SecureStore& ResolvingSecureStore::resolve() {
    std::lock_guard guard(lock_);
    // Once set, resolved_ never changes, so the reference stays valid after
    // the lock is released.
    if (resolved_) return *resolved_;

    const auto make = [this](const std::optional<std::string>& group) {
        std::shared_ptr<SecureStore> store = makeStore_(group);
        if (!store) throw std::logic_error("ResolvingSecureStore: makeStore gave no store");
        return store;
    };
    const auto report = [this](KeychainGroupDecision decision) {
        if (onDecision_) onDecision_(decision);
    };

    std::shared_ptr<SecureStore> candidate = make(accessGroup_);
    const KeychainGroupDecision decision = KeychainGroupResolver::decide(
        accessGroup_, allowFallback_, [&candidate] { KeychainGroupResolver::probe(*candidate); });
    report(decision);
    switch (decision) {
        case KeychainGroupDecision::DefaultGroup:
        case KeychainGroupDecision::SharedGroup: resolved_ = std::move(candidate); break;
        case KeychainGroupDecision::FallbackToDefault: resolved_ = make(std::nullopt); break;
        case KeychainGroupDecision::Unavailable: throw SecureStoreError::accessGroupUnavailable();
    }
    return *resolved_;
}

}  // namespace qiv
