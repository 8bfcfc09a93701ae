/*
 * Stores, reads and deletes secrets by passing each call to a SecretStore under one fixed service
 * name. Every SecretStoreError is rethrown as a KeychainError, so callers handle a single error
 * type. The byte form of set goes through the text form, and string() builds on data(), adding a
 * UTF-8 check.
 */
#include "Security/KeychainStore.h"

#include "Platform/SecretServiceStore.h"
#include "Platform/Unicode.h"

namespace corvane {

namespace {

using KeychainError = KeychainStore::KeychainError;

// Maps the store's reason to a status number and keeps its message. `failed` leaves the switch for
// the general status at the end, as would a value outside the listed cases.
KeychainError translate(const SecretStoreError& error)
{
    switch (error.reason()) {
    case SecretStoreError::Reason::unavailable:
        return KeychainError::unexpectedStatus(KeychainError::notAvailable, error.what());
    case SecretStoreError::Reason::locked:
        return KeychainError::unexpectedStatus(KeychainError::interactionNotAllowed, error.what());
    case SecretStoreError::Reason::failed:
        break;
    }
    return KeychainError::unexpectedStatus(KeychainError::internalComponent, error.what());
}

}  // namespace

KeychainError::KeychainError(Case kind, std::optional<std::int32_t> status, const std::string& message)
    : std::runtime_error(message)
    , kind_(kind)
    , status_(status)
{
}

// The status goes into the text as well as the field: -25291 gives
// "KeychainError.unexpectedStatus(-25291): " followed by the message.
KeychainError KeychainError::unexpectedStatus(std::int32_t status, const std::string& message)
{
    return {
        Case::unexpectedStatus, status, "KeychainError.unexpectedStatus(" + std::to_string(status) + "): " + message};
}

std::string KeychainError::textualForm() const
{
    switch (kind_) {
    case Case::unexpectedStatus:
        // The unexpectedStatus factory always sets a status, so the 0 is only a fallback.
        return "unexpectedStatus(" + std::to_string(status_.value_or(0)) + ")";
    case Case::invalidData:
        break;
    }
    return "invalidData";
}

KeychainError KeychainError::invalidData()
{
    return {Case::invalidData, std::nullopt, "KeychainError.invalidData"};
}

// A null `items` selects the shared Secret Service store, so items_ is not left empty merely
// because the caller passed nothing.
KeychainStore::KeychainStore(std::string service, std::shared_ptr<SecretStore> items)
    : service_(std::move(service))
    , items_(items ? std::move(items) : SecretServiceStore::shared())
{
}

// No encoding check happens on writing, so arbitrary bytes are accepted here; only string()
// insists on UTF-8 when reading.
void KeychainStore::set(const Bytes& data, const std::string& account) const
{
    set(asStringView(data), account);
}

void KeychainStore::set(std::string_view text, const std::string& account) const
{
    try {
        items_->store(service_, account, std::string(text));
    } catch (const SecretStoreError& error) {
        throw translate(error);
    }
}

std::optional<Bytes> KeychainStore::data(const std::string& account) const
{
    std::optional<std::string> secret;
    try {
        secret = items_->lookup(service_, account);
    } catch (const SecretStoreError& error) {
        throw translate(error);
    }
    // A missing item is an ordinary result, not an error. An item holding an empty secret still
    // returns a value, so callers can tell the two apart.
    if (!secret) {
        return std::nullopt;
    }
    return toBytes(*secret);
}

std::optional<std::string> KeychainStore::string(const std::string& account) const
{
    // Errors from data() are already KeychainErrors and pass through unchanged, hence no try block
    // here.
    const std::optional<Bytes> bytes = data(account);
    if (!bytes) {
        return std::nullopt;
    }
    if (!Unicode::isValidUtf8(asStringView(*bytes))) {
        throw KeychainError::invalidData();
    }
    return std::string(asStringView(*bytes));
}

void KeychainStore::remove(const std::string& account) const
{
    // Only SecretStoreError is translated; other exceptions leave as they are.
    try {
        items_->clear(service_, account);
    } catch (const SecretStoreError& error) {
        throw translate(error);
    }
}

}  // namespace corvane
