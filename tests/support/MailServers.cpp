/*
 * Wires a mail server to a sink that receives what it relays, then hands out account settings and
 * sync engines pointing at that server. Both take ports and user from the running server, so they
 * are useful only while this object lives. An engine's callbacks also keep a pointer to this
 * object, which must therefore outlive the engine.
 */
#include "MailServers.h"

#include "Providers/IMAP/NetworkIMAPClient.h"
#include "Providers/IMAP/NetworkSMTPClient.h"

#include <utility>

namespace corvane::testing {

// Members start in declaration order: the sink must have its port before the server that relays to
// it is built.
MailServers::MailServers(Keyring keyring)
    : keyring_(keyring == Keyring::privateSession ? std::make_unique<KeyringSession>() : nullptr)
    , dovecot_(sink_.port())
{
}

IMAPAccounts::Settings MailServers::accountSettings(const std::string& email) const
{
    return {.email = email,
        .displayName = "Anna Berg",
        .kind = AccountKind::imap,
        .imap = {"localhost", dovecot_.implicitTLSPort(), ServerSecurity::tls},
        .smtp = {"localhost", dovecot_.submissionPort(), ServerSecurity::starttls},
        .username = dovecot_.user()};
}

std::unique_ptr<IMAPSync> MailServers::imapEngine(std::int64_t accountId, MailStore store)
{
    NetworkSMTPClient::Options smtpOptions;
    smtpOptions.trustRootFile = dovecot_.caFile();
    auto smtp = std::make_shared<NetworkSMTPClient>(
        ServerEndpoint{"localhost", dovecot_.submissionsPort(), ServerSecurity::tls}, smtpOptions);
    return std::make_unique<IMAPSync>(
        accountId, std::move(store), IMAPSync::defaultInitialCount, false, std::move(smtp),
        [this] { return MailCredentials{dovecot_.user(), dovecot_.password()}; },
        [this] {
            NetworkIMAPClient::Options options;
            options.trustRootFile = dovecot_.caFile();
            return std::make_unique<NetworkIMAPClient>(
                ServerEndpoint{"localhost", dovecot_.implicitTLSPort(), ServerSecurity::tls}, std::move(options));
        });
}

}  // namespace corvane::testing
