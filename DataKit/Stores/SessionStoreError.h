#pragma once

#include <exception>

namespace qiv {

// Thrown by the session store's checked operations while its stored records
// could not be read; the store retries the read at its next operation.
class SessionStoreError : public std::exception {
public:
    enum class Kind { Unreadable };

    static SessionStoreError unreadable() { return SessionStoreError(Kind::Unreadable); }

    Kind kind() const { return kind_; }
    const char* what() const noexcept override { return "无法读取已保存的会话"; }

    bool operator==(const SessionStoreError& other) const { return kind_ == other.kind_; }

private:
    explicit SessionStoreError(Kind kind) : kind_(kind) {}
    Kind kind_;
};

}  // namespace qiv
