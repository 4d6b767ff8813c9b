#pragma once

#include "CoreKit/SecureStore.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// A secure store over the desktop's Secret Service (libsecret, synchronous
// calls), one item per key in the default collection.
//
// Items use the schema "com.veltrasso.client.GenericPassword" with the string
// attributes "service", "account" (the key) and "access_group". Without an
// access group the attribute is written as "", so a store without a group
// never finds the items of a group, nor the other way round. Values are
// stored as binary secrets and come back byte for byte.
//
// A missing item is not a failure: get() gives none, remove() does nothing.
// That holds as well for an item that another process deletes while a call
// is working on it: remove() counts it as removed, get() looks again (and
// finds none), set() stores again (and creates it). Any other failure of the service becomes
// SecureStoreError::unexpectedStatus with a negative status derived from the GLib error (see statusForError). The store
// keeps no mutable state. libsecret's synchronous calls are not safe to run side by side, so the keychain calls of all
// stores of the process take turns behind one process-wide lock.
class KeychainStore final : public SecureStore {
public:
    // An empty access group is the same as none.
    explicit KeychainStore(std::string service, std::optional<std::string> accessGroup = std::nullopt);

    std::optional<Bytes> get(const std::string& key) override;
    void set(const Bytes& data, const std::string& key) override;
    void remove(const std::string& key) override;

    const std::string& service() const { return service_; }
    const std::optional<std::string>& accessGroup() const { return accessGroup_; }

    static constexpr const char* schemaName = "com.veltrasso.client.GenericPassword";

    // The status reported for a GLib error (its domain quark and code) of a
    // Secret Service call:
    //   libsecret errors (SECRET_ERROR)    -30000 - code  (locked: -30002)
    //   D-Bus errors (G_DBUS_ERROR)        -31000 - code  (no service: -31002)
    //   I/O errors (G_IO_ERROR)            -32000 - code
    //   any other domain                   -33000 - code
    // where a code outside 0..999 counts as 999.
    // Always negative, so never success (0) nor the item-not-found status.
    static std::int32_t statusForError(std::uint32_t domain, int code);

private:
    std::string service_;
    std::optional<std::string> accessGroup_;
};

}  // namespace qiv
