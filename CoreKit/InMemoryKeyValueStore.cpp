#include "CoreKit/InMemoryKeyValueStore.h"

namespace qiv {

std::optional<std::string> InMemoryKeyValueStore::string(const std::string& key) const {
    const std::lock_guard guard(lock_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    return std::nullopt;
}

bool InMemoryKeyValueStore::setString(const std::string& key, const std::string& value) {
    const std::lock_guard guard(lock_);
    if (failWrites_) return false;
    values_.insert_or_assign(key, value);
    return true;
}

std::optional<Bytes> InMemoryKeyValueStore::bytes(const std::string& key) const {
    const std::lock_guard guard(lock_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const auto* data = std::get_if<Bytes>(&it->second)) return *data;
    return std::nullopt;
}

bool InMemoryKeyValueStore::setBytes(const std::string& key, const Bytes& value) {
    const std::lock_guard guard(lock_);
    if (failWrites_) return false;
    values_.insert_or_assign(key, value);
    return true;
}

bool InMemoryKeyValueStore::remove(const std::string& key) {
    const std::lock_guard guard(lock_);
    if (failWrites_) return values_.find(key) == values_.end();
    values_.erase(key);
    return true;
}

void InMemoryKeyValueStore::setFailWrites(bool fail) {
    const std::lock_guard guard(lock_);
    failWrites_ = fail;
}

}  // namespace qiv
