#include "CoreKit/KeychainStore.h"

#include <libsecret/secret.h>

#include <memory>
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

[[noreturn]] void fail(GError* raw) {
    const std::unique_ptr<GError, ErrorDeleter> error(raw);
    // The message of the error is not used: only the status leaves here, so no
    // text of the service can carry anything into a log.
    throw SecureStoreError::unexpectedStatus(KeychainStore::statusForError(error->domain, error->code));
}

}  // namespace

KeychainStore::KeychainStore(std::string service, std::optional<std::string> accessGroup)
    : service_(std::move(service)), accessGroup_(std::move(accessGroup)) {
    if (accessGroup_ && accessGroup_->empty()) accessGroup_.reset();
}

std::optional<Bytes> KeychainStore::get(const std::string& key) {
    const std::string group = accessGroup_.value_or(std::string());
    const auto query = attributes(service_, key, group);
    GError* error = nullptr;
    std::unique_ptr<SecretValue, ValueDeleter> value(
        secret_password_lookupv_binary_sync(schema(), query.get(), nullptr, &error));
    if (error) fail(error);
    if (!value) return std::nullopt;  // no such item
    gsize length = 0;
    const gchar* data = secret_value_get(value.get(), &length);
    if (!data) return Bytes();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    return Bytes(bytes, bytes + length);
}

void KeychainStore::set(const Bytes& data, const std::string& key) {
    const std::string group = accessGroup_.value_or(std::string());
    const auto item = attributes(service_, key, group);
    const std::string label = "Qiv浏览器: " + key;
    static const char empty = '\0';
    const std::unique_ptr<SecretValue, ValueDeleter> value(
        secret_value_new(data.empty() ? &empty : reinterpret_cast<const gchar*>(data.data()),
                         static_cast<gssize>(data.size()), "application/octet-stream"));
    GError* error = nullptr;
    // Storing an item with the same attributes replaces it, so a second set is
    // an update of the one item.
    const gboolean stored = secret_password_storev_binary_sync(schema(), item.get(), SECRET_COLLECTION_DEFAULT,
                                                               label.c_str(), value.get(), nullptr, &error);
    if (error) fail(error);
    if (!stored) throw SecureStoreError::unexpectedStatus(statusForError(SECRET_ERROR, SECRET_ERROR_PROTOCOL));
}

void KeychainStore::remove(const std::string& key) {
    const std::string group = accessGroup_.value_or(std::string());
    const auto query = attributes(service_, key, group);
    GError* error = nullptr;
    // FALSE without an error means nothing matched, which is fine.
    secret_password_clearv_sync(schema(), query.get(), nullptr, &error);
    if (error) fail(error);
}

std::int32_t KeychainStore::statusForError(std::uint32_t domain, int code) {
    const int bounded = code < 0 || code > 999 ? 999 : code;
    if (domain == SECRET_ERROR) return -30000 - bounded;
    if (domain == G_DBUS_ERROR) return -31000 - bounded;
    if (domain == G_IO_ERROR) return -32000 - bounded;
    return -33000 - bounded;
}

}  // namespace qiv
