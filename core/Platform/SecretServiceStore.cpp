/*
 * Turns each store, lookup and clear into one blocking libsecret call, keyed by a table of the two
 * attributes. The operations share one path: build the table, make the call with a raw GError
 * pointer, take ownership of the error, and hand it to a single function that sorts it into the
 * exception's reason. Nothing is kept between calls besides the static schema and the shared
 * instance, so each operation stands on its own.
 */
#include "Platform/SecretServiceStore.h"

#include <libsecret/secret.h>

#include <memory>

namespace corvane {

namespace {

// Lookups match on the two attributes alone, whatever schema name an item carries, so an item
// made by another tool (secret-tool) with the same attributes is the same item.
const SecretSchema* schema()
{
    // The entry with a null name ends the attribute list. Static storage keeps the returned
    // pointer valid between calls.
    static const SecretSchema definition = {"app.corvane.Corvane.Secret", SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}}, 0,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &definition;
}

struct TableDeleter {
    void operator()(GHashTable* table) const noexcept { g_hash_table_unref(table); }
};
struct ValueDeleter {
    void operator()(SecretValue* value) const noexcept { secret_value_unref(value); }
};
struct ErrorDeleter {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
using Attributes = std::unique_ptr<GHashTable, TableDeleter>;
using Error = std::unique_ptr<GError, ErrorDeleter>;

// Borrows `service` and `account`: the table is valid while both strings are.
Attributes attributes(const std::string& service, const std::string& account)
{
    // No destroy functions are given, so dropping the table leaves the borrowed strings alone. The
    // casts only satisfy GLib's untyped pointers.
    Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    return table;
}

bool meansNoService(const GError& error)
{
    if (error.domain == G_IO_ERROR || error.domain == G_SPAWN_ERROR) {
        // The session bus itself cannot be reached (or autolaunched).
        return true;
    }
    if (error.domain == G_DBUS_ERROR) {
        // Only codes saying that the service or bus is absent or could not be started count.
        // Another bus error, such as a missing reply, gives false and ends up with the reason
        // failed.
        switch (error.code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            return true;
        default:
            return false;
        }
    }
    return false;
}

// The message comes from the bus or the service and names no secret.
[[noreturn]] void fail(const Error& error, const char* operation)
{
    // `error` may be null here, since store also fails when its call returns false without setting
    // one. The detail is then empty and the reason is failed.
    const std::string detail = error && error->message ? error->message : "";
    if (error && meansNoService(*error)) {
        throw SecretStoreError(SecretStoreError::Reason::unavailable,
            std::string("no secret service is running (") + operation + ": " + detail + ")");
    }
    if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
        throw SecretStoreError(SecretStoreError::Reason::locked,
            std::string("the secret collection is locked (") + operation + ": " + detail + ")");
    }
    throw SecretStoreError(
        SecretStoreError::Reason::failed, std::string("secret service ") + operation + " failed: " + detail);
}

}  // namespace

void SecretServiceStore::store(const std::string& service, const std::string& account, const std::string& secret)
{
    const Attributes table = attributes(service, account);
    // The explicit length lets a secret contain zero bytes. libsecret copies the data, so the
    // value does not depend on `secret` afterwards.
    const std::unique_ptr<SecretValue, ValueDeleter> value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "application/octet-stream"));
    GError* raw = nullptr;
    // The account name is the item's label: it is what a keyring manager lists.
    const bool stored = secret_password_storev_binary_sync(
        schema(), table.get(), SECRET_COLLECTION_DEFAULT, account.c_str(), value.get(), nullptr, &raw);
    // Owned before the check, so the error is freed when fail throws; by then its text has been
    // copied into the exception.
    const Error error(raw);
    if (!stored || error) {
        fail(error, "store");
    }
}

std::optional<std::string> SecretServiceStore::lookup(const std::string& service, const std::string& account)
{
    const Attributes table = attributes(service, account);
    GError* raw = nullptr;
    const std::unique_ptr<SecretValue, ValueDeleter> value(
        secret_password_lookupv_binary_sync(schema(), table.get(), nullptr, &raw));
    const Error error(raw);
    if (error) {
        fail(error, "lookup");
    }
    // No value and no error together mean that no item matches.
    if (!value) {
        return std::nullopt;
    }
    gsize length = 0;
    // The bytes belong to `value`, so they are copied out before it is released, by length because
    // they may contain zeros.
    const gchar* data = secret_value_get(value.get(), &length);
    return std::string(data ? data : "", data ? length : 0);
}

void SecretServiceStore::clear(const std::string& service, const std::string& account)
{
    const Attributes table = attributes(service, account);
    GError* raw = nullptr;
    // False without an error only says there was nothing to delete.
    secret_password_clearv_sync(schema(), table.get(), nullptr, &raw);
    const Error error(raw);
    if (error) {
        fail(error, "clear");
    }
}

std::shared_ptr<SecretServiceStore> SecretServiceStore::shared()
{
    static const auto instance = std::make_shared<SecretServiceStore>();
    return instance;
}

}  // namespace corvane
