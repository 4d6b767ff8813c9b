#pragma once

#include "CoreKit/SecureStore.h"
#include "CoreKit/Types.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// This installation's identity towards the backend.
struct DeviceCredentials {
    static constexpr std::size_t keyByteCount = 32;

    // A version-4 UUID, lowercase with hyphens, 36 characters.
    std::string deviceId;
    // Exactly keyByteCount random bytes; signs requests.
    Bytes deviceKey;

    // Standard Base64 of the key, with "=" padding (44 characters).
    std::string deviceKeyBase64() const;

    // A new random id and key from the secure random source.
    static DeviceCredentials generate();

    bool operator==(const DeviceCredentials&) const = default;
};

class DeviceIdentityError : public std::exception {
public:
    enum class Kind {
        ReadFailed,   // the secure store failed to read
        WriteFailed,  // the secure store failed to write
    };

    // `status` is the keychain status when the store failed with
    // SecureStoreError::unexpectedStatus, none for any other failure.
    static DeviceIdentityError readFailed(std::optional<std::int32_t> status = std::nullopt);
    static DeviceIdentityError writeFailed(std::optional<std::int32_t> status = std::nullopt);

    Kind kind() const { return kind_; }
    std::optional<std::int32_t> status() const { return status_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const DeviceIdentityError& other) const { return kind_ == other.kind_ && status_ == other.status_; }

private:
    DeviceIdentityError(Kind kind, std::optional<std::int32_t> status);

    Kind kind_;
    std::optional<std::int32_t> status_;
    std::string description_;
};

// Owns the device id and key: reads them from the secure store, migrates the
// two items of the older format, creates them on first use, replaces a
// damaged record, caches them for the life of the process, and rotates them
// on demand. One object per process; safe to use from any thread. The whole
// read-migrate-create sequence runs under one lock (store calls included), so
// concurrent first callers make exactly one identity.
class DeviceIdentity {
public:
    static constexpr const char* storageKey = "device.identity.v2";
    static constexpr const char* legacyDeviceIdKey = "device.id.v1";
    static constexpr const char* legacyDeviceKeyKey = "device.key.v1";

    // `store` must outlive the identity.
    explicit DeviceIdentity(SecureStore& store, std::string storageKey = DeviceIdentity::storageKey);
    DeviceIdentity(const DeviceIdentity&) = delete;
    DeviceIdentity& operator=(const DeviceIdentity&) = delete;

    // The cached credentials, or those read, migrated or created now. Throws
    // DeviceIdentityError: ReadFailed when the store cannot be read (nothing
    // is regenerated then), WriteFailed when new credentials cannot be saved.
    DeviceCredentials credentials();

    // New credentials, stored and cached; never looks at the stored record.
    // Throws DeviceIdentityError::WriteFailed and then keeps the old ones.
    DeviceCredentials rotate();

    // 36 characters, lowercase, UUID form 8-4-4-4-12 of hexadecimal digits.
    static bool isValid(std::string_view deviceId);

    // The stored record: {"device_id":"…","device_key":"…"} in this order,
    // each "/" of the Base64 written as "\/".
    static std::string encodeRecord(const DeviceCredentials& credentials);
    // The credentials of a sound record (other members ignored), else none.
    static std::optional<DeviceCredentials> decodeRecord(const Bytes& record);

private:
    std::optional<Bytes> read(const std::string& key);
    void write(const DeviceCredentials& credentials);

    SecureStore& store_;
    const std::string storageKey_;
    std::mutex lock_;
    std::optional<DeviceCredentials> cached_;
};

}  // namespace qiv
