#include "CoreKit/KeychainStore.h"

#include <libsecret/secret.h>

#include <memory>
#include <mutex>
#include <utility>

namespace qiv {
namespace {

const SecretSchema* schema() {
    static const SecretSchema instance = [] {
        SecretSchema s{};
        s.name = KeychainStore::schemaName;
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {"access_group", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &instance;
}

struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ItemListDeleter {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using OwnedError = std::unique_ptr<GError, ErrorDeleter>;

// The keychain calls of all stores of the process take turns: libsecret's
// synchronous calls share one service connection, and each call is a search
// followed by calls on the items found, which must not interleave with
// another store's calls on the same item.
std::mutex& serviceLock() {
    static std::mutex lock;
    return lock;
}

// Another process may delete an item between
// libsecret's search and its next call on that item: the service then answers
// that the object does not exist.
bool itemVanished(const GError* error) {
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
           g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT);
}

// A call that lost a race with a deletion is tried again, a few times.
constexpr int attemptsAfterAVanishedItem = 8;

// The attributes of one item. The table borrows the strings, so it must not
// outlive `service`, `account` and `group`.
std::unique_ptr<GHashTable, HashTableDeleter> attributes(const std::string& service, const std::string& account,
                                                         const std::string& group) {
    std::unique_ptr<GHashTable, HashTableDeleter> table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("access_group"), const_cast<char*>(group.c_str()));
    return table;
}

[[noreturn]] void keychainStoreFail(OwnedError error) {
    // The message of the error is not used: only the status leaves here, so no
    // text of the service can carry anything into a log.
    throw SecureStoreError::unexpectedStatus(KeychainStore::statusForError(error->domain, error->code));
}

[[noreturn]] void keychainStoreFail(GError* raw) {
    keychainStoreFail(OwnedError(raw));
}

}  // namespace

KeychainStore::KeychainStore(std::string service, std::optional<std::string> accessGroup)
    : service_(std::move(service)), accessGroup_(std::move(accessGroup)) {
    if (accessGroup_ && accessGroup_->empty()) accessGroup_.reset();
}

std::optional<Bytes> KeychainStore::get(const std::string& key) {
    const std::string group = accessGroup_.value_or(std::string());
    const auto query = attributes(service_, key, group);
    const std::lock_guard guard(serviceLock());
    for (int attempt = 1;; ++attempt) {
        GError* raw = nullptr;
        std::unique_ptr<SecretValue, ValueDeleter> value(
            secret_password_lookupv_binary_sync(schema(), query.get(), nullptr, &raw));
        OwnedError error(raw);
        // An item deleted under the lookup is an item not found, once a new
        // lookup agrees.
        if (error && itemVanished(error.get()) && attempt < attemptsAfterAVanishedItem) continue;
        if (error) keychainStoreFail(std::move(error));
        if (!value) return std::nullopt;  // no such item
        gsize length = 0;
        const gchar* data = secret_value_get(value.get(), &length);
        if (!data) return Bytes();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
        return Bytes(bytes, bytes + length);
    }
}

void KeychainStore::set(const Bytes& data, const std::string& key) {
    const std::string group = accessGroup_.value_or(std::string());
    const auto item = attributes(service_, key, group);
    const std::string label = "Qiv浏览器: " + key;
    static const char empty = '\0';
    const std::unique_ptr<SecretValue, ValueDeleter> value(
        secret_value_new(data.empty() ? &empty : reinterpret_cast<const gchar*>(data.data()),
                         static_cast<gssize>(data.size()), "application/octet-stream"));
    const std::lock_guard guard(serviceLock());
    for (int attempt = 1;; ++attempt) {
        GError* raw = nullptr;
        // Storing an item with the same attributes replaces it, so a second
        // set is an update of the one item.
        const gboolean stored = secret_password_storev_binary_sync(schema(), item.get(), SECRET_COLLECTION_DEFAULT,
                                                                   label.c_str(), value.get(), nullptr, &raw);
        OwnedError error(raw);
        // The item found for the update was deleted meanwhile: store again,
        // which creates it.
        if (error && itemVanished(error.get()) && attempt < attemptsAfterAVanishedItem) continue;
        if (error) keychainStoreFail(std::move(error));
        if (!stored) throw SecureStoreError::unexpectedStatus(statusForError(SECRET_ERROR, SECRET_ERROR_PROTOCOL));
        return;
    }
}

void KeychainStore::remove(const std::string& key) {
    const std::string group = accessGroup_.value_or(std::string());
    const auto query = attributes(service_, key, group);
    const std::lock_guard guard(serviceLock());
    GError* raw = nullptr;
    // The search and the deletions are done here rather than by libsecret's
    // clear call, which fails, and reports a GLib critical, when an item it
    // found is deleted by someone else before it deletes it.
    const std::unique_ptr<SecretService, ObjectDeleter> service(
        secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw));
    if (raw) keychainStoreFail(raw);
    std::unique_ptr<GList, ItemListDeleter> items;
    for (int attempt = 1;; ++attempt) {
        items.reset(secret_service_search_sync(service.get(), schema(), query.get(), SECRET_SEARCH_ALL, nullptr, &raw));
        OwnedError error(std::exchange(raw, nullptr));
        // The search loads each item it found, and fails when one was deleted
        // in between: search again.
        if (error && itemVanished(error.get()) && attempt < attemptsAfterAVanishedItem) continue;
        if (error) keychainStoreFail(std::move(error));
        break;
    }
    for (GList* entry = items.get(); entry; entry = entry->next) {
        secret_item_delete_sync(SECRET_ITEM(entry->data), nullptr, &raw);
        OwnedError error(std::exchange(raw, nullptr));
        // Deleted by someone else meanwhile: gone, as asked. An item stored
        // after the search is a set that came after this removal.
        if (error && !itemVanished(error.get())) keychainStoreFail(std::move(error));
    }
}

std::int32_t KeychainStore::statusForError(std::uint32_t domain, int code) {
    const int bounded = code < 0 || code > 999 ? 999 : code;
    if (domain == SECRET_ERROR) return -30000 - bounded;
    if (domain == G_DBUS_ERROR) return -31000 - bounded;
    if (domain == G_IO_ERROR) return -32000 - bounded;
    return -33000 - bounded;
}

}  // namespace qiv
