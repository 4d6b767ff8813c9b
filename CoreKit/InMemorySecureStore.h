#pragma once

#include "CoreKit/SecureStore.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qiv {

// A secure store held in memory, for tests and previews. Never fails.
class InMemorySecureStore final : public SecureStore {
public:
    explicit InMemorySecureStore(std::map<std::string, Bytes> initial = {});

    std::optional<Bytes> get(const std::string& key) override;
    void set(const Bytes& data, const std::string& key) override;
    void remove(const std::string& key) override;

    // The keys currently stored, in no particular order.
    std::vector<std::string> keys() const;

private:
    mutable std::mutex lock_;
    std::map<std::string, Bytes> storage_;
};

}  // namespace qiv
