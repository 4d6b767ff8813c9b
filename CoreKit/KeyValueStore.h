#pragma once

#include <optional>
#include <string>

namespace qiv {

// Small non-secret preferences under text keys (the platform's user defaults).
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // None when nothing is stored under the key.
    virtual std::optional<std::string> string(const std::string& key) const = 0;
    // True once the value is stored; false when the store refused it.
    virtual bool setString(const std::string& key, const std::string& value) = 0;
    // True when nothing is stored under the key afterwards.
    virtual bool remove(const std::string& key) = 0;
};

}  // namespace qiv
