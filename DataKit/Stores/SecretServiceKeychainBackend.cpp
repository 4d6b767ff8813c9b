#include "DataKit/Stores/SecretServiceKeychainBackend.h"

#include "CoreKit/KeychainStore.h"

#include <optional>
#include <string>

namespace qiv {
namespace {

KeychainStore storeFor(const KeychainQuery& query) {
    return KeychainStore(query.service,
                         query.dataProtectionKeychain
                             ? std::nullopt
                             : std::optional<std::string>(SecretServiceKeychainBackend::loginKeychainGroup));
}

// The status a failed call of the service reports.
std::int32_t secretServiceKeychainBackendStatusOf(const SecureStoreError& error) {
    // KeychainStore only throws unexpectedStatus; any other kind is still a failure.
    return error.status().value_or(KeychainStore::statusForError(0, 999));
}

}  // namespace

std::pair<std::int32_t, std::optional<Bytes>> SecretServiceKeychainBackend::copyMatching(const KeychainQuery& query) {
    try {
        std::optional<Bytes> data = storeFor(query).get(query.account);
        if (!data) return {KeychainStatus::itemNotFound, std::nullopt};
        if (!query.returnData) return {KeychainStatus::success, std::nullopt};
        return {KeychainStatus::success, std::move(data)};
    } catch (const SecureStoreError& error) {
        return {secretServiceKeychainBackendStatusOf(error), std::nullopt};
    }
}

std::int32_t SecretServiceKeychainBackend::update(const KeychainQuery& query, const KeychainAttributes& attributes) {
    try {
        KeychainStore store = storeFor(query);
        if (!store.get(query.account)) return KeychainStatus::itemNotFound;
        store.set(attributes.valueData, query.account);
        return KeychainStatus::success;
    } catch (const SecureStoreError& error) {
        return secretServiceKeychainBackendStatusOf(error);
    }
}

std::int32_t SecretServiceKeychainBackend::add(const KeychainQuery& query, const KeychainAttributes& attributes) {
    try {
        storeFor(query).set(attributes.valueData, query.account);
        return KeychainStatus::success;
    } catch (const SecureStoreError& error) {
        return secretServiceKeychainBackendStatusOf(error);
    }
}

std::int32_t SecretServiceKeychainBackend::remove(const KeychainQuery& query) {
    try {
        storeFor(query).remove(query.account);
        return KeychainStatus::success;
    } catch (const SecureStoreError& error) {
        return secretServiceKeychainBackendStatusOf(error);
    }
}

}  // namespace qiv
