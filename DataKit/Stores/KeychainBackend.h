#pragma once

#include "CoreKit/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace qiv {

// The statuses the keychain store tells apart; every other status is a failure.
namespace KeychainStatus {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t itemNotFound = -25300;
// The protected keychain refused the program (it lacks the entitlement).
inline constexpr std::int32_t missingEntitlement = -34018;
}  // namespace KeychainStatus

// Which item an operation means: one generic-password item per service and
// account (the key), in the protected keychain or in the login keychain.
struct KeychainQuery {
    std::string service;
    std::string account;
    bool dataProtectionKeychain = true;
    // Lookups only: hand back the item's data, at most one item.
    bool returnData = false;
    bool matchLimitOne = false;

    bool operator==(const KeychainQuery&) const = default;
};

// When an item may be read. Only one level is ever written.
enum class KeychainAccessibility { AfterFirstUnlockThisDeviceOnly };

// What a write stores on an item.
struct KeychainAttributes {
    Bytes valueData;
    KeychainAccessibility accessible = KeychainAccessibility::AfterFirstUnlockThisDeviceOnly;

    bool operator==(const KeychainAttributes&) const = default;
};

// The four item operations of a keychain; each answers a status.
class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;

    // The status and, on success, the item's data (none when it has none).
    virtual std::pair<std::int32_t, std::optional<Bytes>> copyMatching(const KeychainQuery& query) = 0;
    // Changes an existing item; itemNotFound when there is none.
    virtual std::int32_t update(const KeychainQuery& query, const KeychainAttributes& attributes) = 0;
    // Creates the item of `query` with `attributes`.
    virtual std::int32_t add(const KeychainQuery& query, const KeychainAttributes& attributes) = 0;
    // Deletes the item; itemNotFound (or success) when there is none.
    virtual std::int32_t remove(const KeychainQuery& query) = 0;
};

}  // namespace qiv
