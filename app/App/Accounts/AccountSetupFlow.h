#pragma once

#include "App/Accounts/AccountSetupTarget.h"
#include "App/AsyncResult.h"
#include "CoreModel/Account.h"
#include "Providers/IMAP/DiscoveredSettings.h"
#include "Providers/IMAP/IMAPAccountSettings.h"
#include "Providers/IMAP/KnownProvider.h"
#include "Providers/MailServerError.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The state of one account-setup window and everything it does that draws nothing: the steps
// from the address through the server look-up to the password, filling the form from a stored
// account, the manual server fields, signing in, the error texts and the certificate host-name
// suggestion. The view shows this state and forwards the user's input.
//
// GUI thread only. The services answer through their callbacks on the GUI thread; an answer that
// arrives after the flow is gone, or for a look-up or sign-in that has been superseded, is dropped.
class AccountSetupFlow {
public:
    enum class Step { address, lookingUp, password };

    struct CertificateSuggestion {
        // The failing host, lower-cased.
        QString from;
        // A host name the server's certificate is valid for.
        QString to;

        friend bool operator==(const CertificateSuggestion&, const CertificateSuggestion&) = default;
    };

    // Server settings for an address, or nothing when none were found.
    using Discover
        = std::function<void(std::string email, std::function<void(std::optional<DiscoveredSettings>)> done)>;
    // Verifies the logins and saves the account with its password (the mail service's addIMAPAccount).
    using SignIn = std::function<void(
        IMAPAccounts::Settings settings, std::string password, std::function<void(AsyncResult<Account>)> done)>;
    // The stored settings of an existing account, or nothing.
    using StoredSettings
        = std::function<void(std::int64_t accountId, std::function<void(std::optional<IMAPAccounts::Settings>)> done)>;
    // The other host names a server's certificate is valid for; empty when there are none or the
    // server did not answer in time.
    using CertificateHosts
        = std::function<void(std::string host, int port, std::function<void(std::vector<std::string>)> done)>;

    struct Services {
        // Whether there is a mail service to look up and sign in with (there is none while the
        // database is not open); nothing means there is.
        std::function<bool()> available;
        Discover discover;
        SignIn signIn;
        StoredSettings storedSettings;
        CertificateHosts certificateHosts;
    };

    AccountSetupFlow(AccountSetupTarget target, Services services);
    // Clears the password.
    ~AccountSetupFlow();
    AccountSetupFlow(const AccountSetupFlow&) = delete;
    AccountSetupFlow& operator=(const AccountSetupFlow&) = delete;

    // Called after every change of state the flow makes itself (not after the setters below).
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    // Called once an account has been saved; the window closes then.
    void setOnFinished(std::function<void()> onFinished) { onFinished_ = std::move(onFinished); }

    const AccountSetupTarget& target() const noexcept { return target_; }
    Step step() const noexcept { return step_; }
    const QString& email() const noexcept { return email_; }
    const QString& name() const noexcept { return name_; }
    const QString& password() const noexcept { return password_; }
    const std::optional<KnownProvider>& provider() const noexcept { return provider_; }
    const std::optional<DiscoveredSettings>& discovered() const noexcept { return discovered_; }
    bool showManual() const noexcept { return showManual_; }
    const QString& imapHost() const noexcept { return imapHost_; }
    int imapPort() const noexcept { return imapPort_; }
    ServerSecurity imapSecurity() const noexcept { return imapSecurity_; }
    const QString& smtpHost() const noexcept { return smtpHost_; }
    int smtpPort() const noexcept { return smtpPort_; }
    ServerSecurity smtpSecurity() const noexcept { return smtpSecurity_; }
    const QString& username() const noexcept { return username_; }
    bool isVerifying() const noexcept { return isVerifying_; }
    const std::optional<QString>& errorText() const noexcept { return errorText_; }
    const std::optional<CertificateSuggestion>& certificateSuggestion() const noexcept
    {
        return certificateSuggestion_;
    }

    // The guide of the provider discovery or the stored account named, else the target's.
    std::optional<AccountSetupTarget::Guide> activeGuide() const;
    // The address's domain; nothing while the address cannot be looked up.
    std::optional<std::string> domain() const;

    // Another address forgets a confirmation of discovered hosts.
    void setEmail(const QString& email);
    void setName(const QString& name) { name_ = name; }
    void setPassword(const QString& password) { password_ = password; }
    void setImapHost(const QString& host) { imapHost_ = host; }
    void setImapPort(int port) { imapPort_ = port; }
    void setImapSecurity(ServerSecurity security) { imapSecurity_ = security; }
    void setSmtpHost(const QString& host) { smtpHost_ = host; }
    void setSmtpPort(int port) { smtpPort_ = port; }
    void setSmtpSecurity(ServerSecurity security) { smtpSecurity_ = security; }
    void setUsername(const QString& username) { username_ = username; }
    void editServers();

    // For a target with an account id, asks for the stored settings and opens on the password step.
    void prefill();
    void lookUp();
    void startManual(bool clear);
    void apply(const DiscoveredSettings& settings);
    // The password step's Back: only for new accounts and not while signing in.
    void back();
    bool canGoBack() const noexcept { return !target_.accountId && !isVerifying_; }

    // Discovered hosts in use that the user has to confirm before the password goes to them:
    // hosts outside the address's domain, or named only by DNS records or a probe. Empty once
    // confirmed or when none needs it.
    QStringList hostsToConfirm() const;
    void confirmHosts();

    // Whether Sign in may start now.
    bool canSignIn() const;
    void signIn();
    // The settings a sign-in sends now.
    IMAPAccounts::Settings settings() const;

    static QString message(const MailServerError& error, std::optional<AccountSetupTarget::Guide> guide);
    void useSuggestedServer(const QString& from, const QString& to);

    // The title key of the window's content, by target.
    QString title() const;

private:
    bool available() const;
    void changed();
    void clearPassword();
    void finishLookUp(std::optional<DiscoveredSettings> result);
    void fillFromStored(const IMAPAccounts::Settings& settings);
    // The six server fields and the user name.
    void setServers(const ServerEndpoint& imap, const ServerEndpoint& smtp, const std::string& username);
    void signInFailed(std::exception_ptr error, const IMAPAccounts::Settings& sent);

    const AccountSetupTarget target_;
    const Services services_;
    std::function<void()> onChange_;
    std::function<void()> onFinished_;

    Step step_ = Step::address;
    QString email_;
    QString name_;
    QString password_;
    std::optional<KnownProvider> provider_;
    std::optional<DiscoveredSettings> discovered_;
    bool showManual_ = false;
    QString imapHost_;
    int imapPort_ = 993;
    ServerSecurity imapSecurity_ = ServerSecurity::tls;
    QString smtpHost_;
    int smtpPort_ = 465;
    ServerSecurity smtpSecurity_ = ServerSecurity::tls;
    QString username_;
    bool isVerifying_ = false;
    std::optional<QString> errorText_;
    std::optional<CertificateSuggestion> certificateSuggestion_;

    // The kind of the account whose password is entered again, once its settings are read.
    std::optional<AccountKind> storedKind_;
    bool hostsConfirmed_ = false;
    // Each look-up and prefill takes the next number; only the latest one's answer is used.
    std::uint64_t request_ = 0;
    // The callbacks hold this weakly, so that none touches a flow that is gone.
    std::shared_ptr<AccountSetupFlow*> self_;
};

}  // namespace corvane
