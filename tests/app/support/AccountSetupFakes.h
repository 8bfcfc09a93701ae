#pragma once

#include "App/Accounts/AccountSetupFlow.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

// Services for an account-setup flow whose answers the test gives when it chooses; every call
// is recorded with its arguments.
struct SetupServices {
    struct SignInCall {
        IMAPAccounts::Settings settings;
        std::string password;
        std::function<void(AsyncResult<Account>)> done;
    };
    struct CertificateCall {
        std::string host;
        int port = 0;
        std::function<void(std::vector<std::string>)> done;
    };

    bool mailService = true;
    std::vector<std::string> discovered;
    std::vector<std::function<void(std::optional<DiscoveredSettings>)>> discoveries;
    std::vector<SignInCall> signIns;
    std::vector<std::int64_t> storedRequests;
    std::vector<std::function<void(std::optional<IMAPAccounts::Settings>)>> storedAnswers;
    std::vector<CertificateCall> certificates;

    AccountSetupFlow::Services services()
    {
        return AccountSetupFlow::Services{
            .available = [this] { return mailService; },
            .discover =
                [this](std::string email, auto done) {
                    discovered.push_back(std::move(email));
                    discoveries.push_back(std::move(done));
                },
            .signIn =
                [this](IMAPAccounts::Settings settings, std::string password, auto done) {
                    signIns.push_back({std::move(settings), std::move(password), std::move(done)});
                },
            .storedSettings =
                [this](std::int64_t accountId, auto done) {
                    storedRequests.push_back(accountId);
                    storedAnswers.push_back(std::move(done));
                },
            .certificateHosts =
                [this](std::string host, int port, auto done) {
                    certificates.push_back({std::move(host), port, std::move(done)});
                },
        };
    }
};

inline DiscoveredSettings settingsFor(std::string imapHost, std::string smtpHost, std::string username,
    DiscoveredSettings::Source source = DiscoveredSettings::Source::autoconfig,
    std::optional<KnownProvider> provider = std::nullopt)
{
    DiscoveredSettings settings;
    settings.imap = {std::move(imapHost), 993, ServerSecurity::tls};
    settings.smtp = {std::move(smtpHost), 587, ServerSecurity::starttls};
    settings.username = std::move(username);
    settings.source = source;
    settings.provider = provider;
    return settings;
}

inline Account savedAccount(const IMAPAccounts::Settings& settings)
{
    Account account;
    account.id = 1;
    account.kind = settings.kind;
    account.email = settings.email;
    return account;
}

}  // namespace corvane::testing
