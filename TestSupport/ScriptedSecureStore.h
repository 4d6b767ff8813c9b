#pragma once

#include "CoreKit/SecureStore.h"

#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace qiv::test {

// An in-memory secure store that records every call and fails the calls a
// test scripts, so the failure paths of store users can be driven.
class ScriptedSecureStore final : public SecureStore {
public:
    enum class Op { Get, Set, Remove };
    struct Call {
        Op op;
        std::string key;
        bool operator==(const Call&) const = default;
    };

    explicit ScriptedSecureStore(std::map<std::string, Bytes> initial = {}) : contents_(std::move(initial)) {}

    // Makes `op` on `key` (any key when none) throw `error` until cleared.
    void failOn(Op op, std::optional<std::string> key, std::exception_ptr error) {
        std::lock_guard guard(lock_);
        failures_.push_back({op, std::move(key), std::move(error)});
    }
    void clearFailures() {
        std::lock_guard guard(lock_);
        failures_.clear();
    }

    // Simulates the process dying after `writes` more sets and removals: they
    // take effect, and every later call (reads included) throws, so what is
    // stored is what a restart would find.
    void crashAfterWrites(std::size_t writes) {
        std::lock_guard guard(lock_);
        writesBeforeCrash_ = writes;
    }
    // Sets and removals that took effect so far.
    std::size_t writeCount() const {
        std::lock_guard guard(lock_);
        return writes_;
    }

    std::optional<Bytes> get(const std::string& key) override {
        std::lock_guard guard(lock_);
        enter(Op::Get, key);
        const auto it = contents_.find(key);
        if (it == contents_.end()) return std::nullopt;
        return it->second;
    }
    void set(const Bytes& data, const std::string& key) override {
        std::lock_guard guard(lock_);
        enter(Op::Set, key);
        contents_[key] = data;
        wrote();
    }
    void remove(const std::string& key) override {
        std::lock_guard guard(lock_);
        enter(Op::Remove, key);
        contents_.erase(key);
        wrote();
    }

    std::vector<Call> calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }
    std::size_t count(Op op) const {
        std::lock_guard guard(lock_);
        std::size_t n = 0;
        for (const auto& call : calls_) n += call.op == op ? 1 : 0;
        return n;
    }
    void clearCalls() {
        std::lock_guard guard(lock_);
        calls_.clear();
    }
    std::map<std::string, Bytes> contents() const {
        std::lock_guard guard(lock_);
        return contents_;
    }

private:
    struct Failure {
        Op op;
        std::optional<std::string> key;
        std::exception_ptr error;
    };

    void enter(Op op, const std::string& key) {
        calls_.push_back({op, key});
        if (writesBeforeCrash_ && *writesBeforeCrash_ == 0) {
            std::rethrow_exception(std::make_exception_ptr(SecureStoreError::unexpectedStatus(-1)));
        }
        for (const auto& failure : failures_) {
            if (failure.op == op && (!failure.key || *failure.key == key)) std::rethrow_exception(failure.error);
        }
    }

    void wrote() {
        ++writes_;
        if (writesBeforeCrash_) --*writesBeforeCrash_;
    }

    mutable std::mutex lock_;
    std::optional<std::size_t> writesBeforeCrash_;
    std::size_t writes_ = 0;
    std::map<std::string, Bytes> contents_;
    std::vector<Failure> failures_;
    std::vector<Call> calls_;
};

inline std::exception_ptr keychainStatus(std::int32_t status) {
    return std::make_exception_ptr(SecureStoreError::unexpectedStatus(status));
}

inline Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

}  // namespace qiv::test
