#pragma once

#include "CoreKit/Types.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace qiv {

// A failure of a secure store. Never carries the secret itself.
class SecureStoreError : public std::exception {
public:
    enum class Kind {
        // The keychain answered with a status other than success or
        // item-not-found.
        UnexpectedStatus,
        // The shared access group failed its probe and falling back was not
        // allowed.
        AccessGroupUnavailable,
    };

    static SecureStoreError unexpectedStatus(std::int32_t status) {
        return SecureStoreError(Kind::UnexpectedStatus, status);
    }
    static SecureStoreError accessGroupUnavailable() { return SecureStoreError(Kind::AccessGroupUnavailable, 0); }

    Kind kind() const { return kind_; }
    // The keychain status of UnexpectedStatus; none for the other kind.
    std::optional<std::int32_t> status() const {
        if (kind_ == Kind::UnexpectedStatus) return status_;
        return std::nullopt;
    }

    // A public description for logs: the kind and the status, nothing else.
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const SecureStoreError& other) const { return kind_ == other.kind_ && status_ == other.status_; }

private:
    SecureStoreError(Kind kind, std::int32_t status)
        : kind_(kind),
          status_(status),
          description_(kind == Kind::UnexpectedStatus ? "安全存储返回意外状态 " + std::to_string(status)
                                                      : std::string("共享访问组不可用")) {}

    Kind kind_;
    std::int32_t status_;
    std::string description_;
};

// Small secret values (device identity, session tokens, consent records)
// under text keys. Calls are synchronous and may block on the platform's
// secret service; callers that must not block the UI wrap them in
// runInBackground().
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // The bytes stored under `key`, or none when nothing is stored.
    virtual std::optional<Bytes> get(const std::string& key) = 0;
    // Stores `data` under `key`, replacing any earlier value.
    virtual void set(const Bytes& data, const std::string& key) = 0;
    // Deletes the value; deleting a key that holds nothing is no failure.
    virtual void remove(const std::string& key) = 0;
};

}  // namespace qiv
