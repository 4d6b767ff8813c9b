#pragma once

#include "CoreKit/SecureStore.h"
#include "DataKit/Stores/KeychainBackend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qiv {

// The application's secure store: one keychain item per key under the
// application's service name, written readable after the first unlock and on
// this device only.
//
// It prefers the protected keychain. When built to allow it, an operation
// refused there for a missing entitlement switches the store, for the rest of
// the process, to the login keychain, reports the switch through `onFallback`
// and repeats once there. The application builds it with that fall-back off
// (forApplication): a refusal is then an error like any other, so secrets
// never move to a less protected place without the user knowing.
//
// On Linux the fall-back cannot fire even when allowed: the Secret Service
// backend answers success, item not found or a failure of its own, never a
// missing entitlement. Only tests with a scripted backend reach it.
//
// Any thread may call it. The lock guards the mode only and is never held
// across a keychain call.
class KeychainSecureStore final : public SecureStore {
public:
    enum class Mode { DataProtection, LegacyLoginKeychain };

    static constexpr const char* fallbackLogMessage = "数据保护钥匙串不可用（未签名的开发构建），已回退登录钥匙串";

    // Touches no keychain. `onFallback` may be called from any thread, once
    // per operation that switches.
    KeychainSecureStore(std::string service, bool allowLegacyFallback, std::shared_ptr<KeychainBackend> backend,
                        std::function<void()> onFallback = {});

    // The store of the application: the Secret Service behind it, the bundle
    // identifier as the service, no fall-back.
    static std::shared_ptr<KeychainSecureStore> forApplication(const std::string& bundleIdentifier);

    Mode mode() const;
    const std::string& service() const { return service_; }

    // Missing items are no failure: none, an added item, a quiet removal.
    // Every other status is thrown as SecureStoreError::unexpectedStatus with
    // the status of the last keychain call.
    std::optional<Bytes> get(const std::string& key) override;
    void set(const Bytes& data, const std::string& key) override;
    void remove(const std::string& key) override;

private:
    KeychainQuery baseQuery(const std::string& key, Mode mode) const;
    Mode currentMode() const;
    // Whether status `s` of an operation that started in `mode` switches the
    // store; when it does, the switch is made and reported.
    bool switchesOn(std::int32_t s, Mode mode);
    std::int32_t store(const Bytes& data, const KeychainQuery& base);

    std::string service_;
    bool allowLegacyFallback_;
    std::shared_ptr<KeychainBackend> backend_;
    std::function<void()> onFallback_;
    mutable std::mutex lock_;
    Mode mode_ = Mode::DataProtection;
};

}  // namespace qiv
