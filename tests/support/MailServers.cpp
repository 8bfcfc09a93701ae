#include "MailServers.h"

namespace corvane::testing {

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

}  // namespace corvane::testing
