/*
 * Checks, tries out and stores password-based mail accounts. verify and save each run validate
 * themselves, so neither relies on the other having been called, and a caller who wants only
 * working settings stored must run verify first. verify contacts the servers and writes nothing;
 * save contacts no mail server, but writes the password to the keychain and then everything else
 * in one database transaction. The kind and address together identify an account, both for the
 * password's key and for finding an existing row.
 */
#include "Providers/IMAP/IMAPAccounts.h"

#include "CoreModel/Identity.h"
#include "CoreModel/IdentitySource.h"
#include "CoreModel/ServerConfig.h"
#include "Platform/CancellationError.h"
#include "Platform/Clock.h"
#include "Platform/Unicode.h"
#include "Storage/AccountStore.h"
#include "Database/Connection.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace corvane::IMAPAccounts {

namespace {

std::string_view fieldName(InvalidSettings::Field field)
{
    switch (field) {
    case InvalidSettings::Field::kind:
        return "kind";
    case InvalidSettings::Field::email:
        return "email";
    case InvalidSettings::Field::displayName:
        return "displayName";
    case InvalidSettings::Field::username:
        return "username";
    case InvalidSettings::Field::password:
        return "password";
    case InvalidSettings::Field::imapServer:
        return "imapServer";
    case InvalidSettings::Field::smtpServer:
        return "smtpServer";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

bool isControl(char c)
{
    // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would count as
    // below 0x20; the cast keeps a name such as "José" usable.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

bool hasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), isControl);
}

bool isUsableName(std::string_view text)
{
    return !text.empty() && !hasControl(text);
}

bool isUsableEndpoint(const ServerEndpoint& endpoint)
{
    // A space is refused only in hosts; user names and addresses may hold one.
    return isUsableName(endpoint.host) && endpoint.host.find(' ') == std::string::npos && endpoint.port != 0;
}

void throwIfStopped(const std::stop_token& stop)
{
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

}  // namespace

InvalidSettings::InvalidSettings(Field field)
    : std::invalid_argument("IMAPAccounts.InvalidSettings(" + std::string(fieldName(field)) + ")")
    , field_(field)
{
}

std::string passwordKey(AccountKind kind, std::string_view email)
{
    return "password." + std::string(toString(kind)) + "." + Unicode::lowercasedRepairing(email);
}

void validate(const Settings& settings, const std::string& password)
{
    using Field = InvalidSettings::Field;
    // The checks run in a fixed order and the first failure is thrown, so with both an empty
    // address and a zero port the caller hears only of the address.
    if (settings.kind != AccountKind::imap && settings.kind != AccountKind::icloud) {
        throw InvalidSettings(Field::kind);
    }
    if (!isUsableName(settings.email)) {
        throw InvalidSettings(Field::email);
    }
    // Unlike the address and user name, the display name may be empty.
    if (hasControl(settings.displayName)) {
        throw InvalidSettings(Field::displayName);
    }
    if (!isUsableName(settings.username)) {
        throw InvalidSettings(Field::username);
    }
    // The IMAP login sends the password as a quoted string, which cannot hold a line end, and the
    // adapters hand it on as C text, which would end at a NUL.
    if (password.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        throw InvalidSettings(Field::password);
    }
    if (!isUsableEndpoint(settings.imap)) {
        throw InvalidSettings(Field::imapServer);
    }
    if (!isUsableEndpoint(settings.smtp)) {
        throw InvalidSettings(Field::smtpServer);
    }
}

void verify(const Settings& settings, const std::string& password, IMAPClient& imap, const SMTPCheck& smtpCheck,
    std::stop_token stop)
{
    // Before connect, so unusable settings never cause network traffic.
    validate(settings, password);
    const MailCredentials credentials{settings.username, password};
    // A failed connect leaves the client closed.
    imap.connect(credentials, stop);
    try {
        imap.listFolders(stop);
    } catch (...) {
        // Closes the session on a failed listing too, then passes the original error on;
        // disconnect is noexcept and can't replace it.
        imap.disconnect();
        throw;
    }
    imap.disconnect();
    // Only after the IMAP login and listing succeeded, never beside them.
    smtpCheck(credentials, stop);
}

Account save(const Settings& settings, const std::string& password, const MailStore& store,
    const KeychainStore& keychain, const std::string& color, std::stop_token stop)
{
    validate(settings, password);
    // The only look at the stop token: a later stop can't separate the stored password from its
    // account row.
    throwIfStopped(stop);
    // First, so that a keychain failure leaves the database as it was.
    keychain.set(std::string_view(password), passwordKey(settings.kind, settings.email));

    const auto now = store.clock().now();
    return store.database()->writer().write([&](Connection& db) {
        // Looked up inside the write transaction, so finding the account and then inserting or
        // updating it belong to the same unit.
        std::optional<Account> account = AccountStore::account(db, settings.kind, settings.email);
        if (account) {
            // The address as stored, colour, order, AI settings and creation time stay.
            account->displayName = settings.displayName;
            account->status = AccountStatus::active;
            AccountStore::save(db, *account);
            AccountStore::clearProblem(db, *account->id);
        } else {
            // Starts without an id; the id is read only after AccountStore::save, which has to
            // have filled it in by then.
            account = Account{.id = std::nullopt,
                .kind = settings.kind,
                .email = settings.email,
                .displayName = settings.displayName,
                .color = color,
                .status = AccountStatus::active,
                .aiMode = AIMode::off,
                .aiProvider = std::nullopt,
                .sortOrder = AccountStore::nextSortOrder(db),
                .createdAt = now};
            AccountStore::save(db, *account);
        }
        const std::int64_t accountId = *account->id;

        // From here on both branches share the path, so an updated account gets its servers and
        // default identity replaced just as a new one gets them created.
        AccountStore::saveServerConfig(db,
            ServerConfig{.accountId = accountId,
                .imapHost = settings.imap.host,
                .imapPort = settings.imap.port,
                .imapSecurity = settings.imap.security,
                .smtpHost = settings.smtp.host,
                .smtpPort = settings.smtp.port,
                .smtpSecurity = settings.smtp.security,
                .username = settings.username,
                .authMethod = AuthMethod::password});

        // Uses the address as typed now, which may differ in letter case from the one kept in an
        // existing account row.
        AccountStore::replaceProviderIdentities(db, accountId,
            {Identity{.id = std::nullopt,
                .accountId = accountId,
                .email = settings.email,
                .name = settings.displayName,
                .signatureId = std::nullopt,
                .isDefault = true,
                .source = IdentitySource::provider}});
        return *account;
    });
}

}  // namespace corvane::IMAPAccounts
