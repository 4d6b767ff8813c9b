#pragma once

#include "DataKit/Stores/KeychainBackend.h"

namespace qiv {

// The keychain operations on the desktop's Secret Service, through CoreKit's
// KeychainStore (and so behind its process-wide lock). The protected keychain
// is the default group of the service; the login keychain is a group of its
// own, so items written in one are never seen in the other.
//
// A failure of the service answers the store's (always negative) status;
// the missing-entitlement status never arises here.
class SecretServiceKeychainBackend final : public KeychainBackend {
public:
    // The access group that stands for the login keychain.
    static constexpr const char* loginKeychainGroup = "login-keychain";

    std::pair<std::int32_t, std::optional<Bytes>> copyMatching(const KeychainQuery& query) override;
    // Looks the item up first: itemNotFound when there is none. An item that
    // another process deletes between the look-up and the write is written
    // again, as the Secret Service stores by attributes.
    std::int32_t update(const KeychainQuery& query, const KeychainAttributes& attributes) override;
    // Stores the item; an existing item of the same key is replaced.
    std::int32_t add(const KeychainQuery& query, const KeychainAttributes& attributes) override;
    // Success also when there is no such item.
    std::int32_t remove(const KeychainQuery& query) override;
};

}  // namespace qiv
