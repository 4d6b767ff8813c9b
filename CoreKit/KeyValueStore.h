#pragma once

#include "CoreKit/Types.h"

#include <optional>
#include <string>

namespace qiv {

// Small non-secret preferences under text keys (the platform's user defaults).
// A value is either text or bytes, and each reads back only as what it was
// stored as: a reader of bytes never takes a text for them, nor the reverse.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    // None when no text is stored under the key.
    virtual std::optional<std::string> string(const std::string& key) const = 0;
    // True once the value is stored; false when the store refused it.
    virtual bool setString(const std::string& key, const std::string& value) = 0;
    // None when no bytes are stored under the key.
    virtual std::optional<Bytes> bytes(const std::string& key) const = 0;
    // True once the value is stored; false when the store refused it.
    virtual bool setBytes(const std::string& key, const Bytes& value) = 0;
    // True when nothing is stored under the key afterwards.
    virtual bool remove(const std::string& key) = 0;
    // True when every write of this run is refused whatever it is (the file's
    // place is not safe to write), known before any write is tried.
    virtual bool refusesWrites() const { return false; }
    // True when the stored values were read through a symbolic link, which
    // this run never writes through (so refusesWrites() is true as well).
    virtual bool readThroughLink() const { return false; }
};

}  // namespace qiv
