#include "CoreKit/InMemorySecureStore.h"

#include <utility>

namespace qiv {

InMemorySecureStore::InMemorySecureStore(std::map<std::string, Bytes> initial) : storage_(std::move(initial)) {}

std::optional<Bytes> InMemorySecureStore::get(const std::string& key) {
    std::lock_guard guard(lock_);
    const auto it = storage_.find(key);
    if (it == storage_.end()) return std::nullopt;
    return it->second;
}

void InMemorySecureStore::set(const Bytes& data, const std::string& key) {
    std::lock_guard guard(lock_);
    storage_[key] = data;
}

void InMemorySecureStore::remove(const std::string& key) {
    std::lock_guard guard(lock_);
    storage_.erase(key);
}

std::vector<std::string> InMemorySecureStore::keys() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> result;
    result.reserve(storage_.size());
    for (const auto& entry : storage_) result.push_back(entry.first);
    return result;
}

}  // namespace qiv
