#pragma once

#include "CoreKit/KeyValueStore.h"

#include <map>
#include <mutex>
#include <variant>

namespace qiv {

// A KeyValueStore for tests and for values that need not outlive the process.
// A test can make writes fail.
class InMemoryKeyValueStore final : public KeyValueStore {
public:
    std::optional<std::string> string(const std::string& key) const override;
    bool setString(const std::string& key, const std::string& value) override;
    std::optional<Bytes> bytes(const std::string& key) const override;
    bool setBytes(const std::string& key, const Bytes& value) override;
    bool remove(const std::string& key) override;

    // While set, every write and removal is refused and changes nothing.
    void setFailWrites(bool fail);

private:
    mutable std::mutex lock_;
    std::map<std::string, std::variant<std::string, Bytes>> values_;
    bool failWrites_ = false;
};

}  // namespace qiv
