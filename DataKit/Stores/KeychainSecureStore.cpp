#include "DataKit/Stores/KeychainSecureStore.h"

#include "CoreKit/Log.h"
#include "DataKit/Stores/SecretServiceKeychainBackend.h"

#include <utility>

namespace qiv {

KeychainSecureStore::KeychainSecureStore(std::string service, bool allowLegacyFallback,
                                         std::shared_ptr<KeychainBackend> backend, std::function<void()> onFallback)
    : service_(std::move(service)),
      allowLegacyFallback_(allowLegacyFallback),
      backend_(std::move(backend)),
      onFallback_(std::move(onFallback)) {}

std::shared_ptr<KeychainSecureStore> KeychainSecureStore::forApplication(const std::string& bundleIdentifier) {
    return std::make_shared<KeychainSecureStore>(bundleIdentifier, false,
                                                 std::make_shared<SecretServiceKeychainBackend>(),
                                                 [] { qCWarning(Log::storage()) << fallbackLogMessage; });
}

KeychainSecureStore::Mode KeychainSecureStore::mode() const {
    return currentMode();
}

KeychainSecureStore::Mode KeychainSecureStore::currentMode() const {
    const std::lock_guard guard(lock_);
    return mode_;
}

KeychainQuery KeychainSecureStore::baseQuery(const std::string& key, Mode mode) const {
    return KeychainQuery{
        .service = service_,
        .account = key,
        .dataProtectionKeychain = mode == Mode::DataProtection,
        .returnData = false,
        .matchLimitOne = false,
    };
}

bool KeychainSecureStore::switchesOn(std::int32_t s, Mode mode) {
    if (s != KeychainStatus::missingEntitlement || mode != Mode::DataProtection || !allowLegacyFallback_) return false;
    {
        const std::lock_guard guard(lock_);
        mode_ = Mode::LegacyLoginKeychain;
    }
    if (onFallback_) onFallback_();
    return true;
}

std::optional<Bytes> KeychainSecureStore::get(const std::string& key) {
    const Mode mode = currentMode();
    const auto lookup = [&](Mode m) {
        KeychainQuery query = baseQuery(key, m);
        query.returnData = true;
        query.matchLimitOne = true;
        return backend_->copyMatching(query);
    };
    auto [s, data] = lookup(mode);
    if (s == KeychainStatus::success) return data;
    if (s == KeychainStatus::itemNotFound) return std::nullopt;
    if (switchesOn(s, mode)) {
        auto [again, retried] = lookup(Mode::LegacyLoginKeychain);
        if (again == KeychainStatus::success) return retried;
        if (again == KeychainStatus::itemNotFound) return std::nullopt;
        throw SecureStoreError::unexpectedStatus(again);
    }
    throw SecureStoreError::unexpectedStatus(s);
}

std::int32_t KeychainSecureStore::store(const Bytes& data, const KeychainQuery& base) {
    const KeychainAttributes attributes{.valueData = data};
    std::int32_t s = backend_->update(base, attributes);
    if (s == KeychainStatus::itemNotFound) s = backend_->add(base, attributes);
    return s;
}

void KeychainSecureStore::set(const Bytes& data, const std::string& key) {
    const Mode mode = currentMode();
    const std::int32_t s = store(data, baseQuery(key, mode));
    if (s == KeychainStatus::success) return;
    if (switchesOn(s, mode)) {
        const std::int32_t again = store(data, baseQuery(key, Mode::LegacyLoginKeychain));
        if (again == KeychainStatus::success) return;
        throw SecureStoreError::unexpectedStatus(again);
    }
    throw SecureStoreError::unexpectedStatus(s);
}

void KeychainSecureStore::remove(const std::string& key) {
    const Mode mode = currentMode();
    const std::int32_t s = backend_->remove(baseQuery(key, mode));
    if (s == KeychainStatus::success || s == KeychainStatus::itemNotFound) return;
    if (switchesOn(s, mode)) {
        const std::int32_t again = backend_->remove(baseQuery(key, Mode::LegacyLoginKeychain));
        if (again == KeychainStatus::success || again == KeychainStatus::itemNotFound) return;
        throw SecureStoreError::unexpectedStatus(again);
    }
    throw SecureStoreError::unexpectedStatus(s);
}

}  // namespace qiv
