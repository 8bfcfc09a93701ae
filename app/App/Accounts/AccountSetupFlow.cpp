/*
 * Moves an account form from a typed address through server discovery to a verified sign-in, with
 * all of its state in one object that a view reads. Both lookUp and prefill fill the server fields
 * through setServers and lead to the password step, and signIn sends what settings builds from
 * those fields. Service answers return through lambdas that hold self_ weakly; look-ups and
 * prefills also compare request_, so a late answer changes nothing. The hosts discovery found are
 * compared with the fields in use, and canSignIn stays false until the user has confirmed those
 * that need it.
 */
#include "App/Accounts/AccountSetupFlow.h"

#include "Providers/IMAP/ServerDiscovery.h"

#include <algorithm>

namespace corvane {

namespace {

using Guide = AccountSetupTarget::Guide;

// Spaces and tabs only, as typed into a field.
QString trimmed(const QString& text)
{
    // A text of blanks only gives an empty string: begin meets end and the second loop has nothing
    // to do. Line breaks and other Unicode spaces are kept.
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// Keeps a typed port inside what an endpoint can carry; 0 is refused by the settings check.
std::uint16_t portValue(int port)
{
    // The range is tested before the cast, which would otherwise wrap: 70000 would become port
    // 4464.
    return port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

}  // namespace

// self_ owns a small cell holding this pointer, not the flow itself. When the flow goes, the cell
// goes with it, and a callback that locks its weak pointer then gets null.
AccountSetupFlow::AccountSetupFlow(AccountSetupTarget target, Services services)
    : target_(target)
    , services_(std::move(services))
    , self_(std::make_shared<AccountSetupFlow*>(this))
{
}

AccountSetupFlow::~AccountSetupFlow()
{
    clearPassword();
}

// A provider_ of icloud in a window opened for Gmail gives the iCloud guide, and so the iCloud
// text for a wrong password. A provider without a guide, such as microsoft, falls back to the
// target's.
std::optional<AccountSetupTarget::Guide> AccountSetupFlow::activeGuide() const
{
    if (provider_ == KnownProvider::icloud) {
        return Guide::icloud;
    }
    if (provider_ == KnownProvider::gmail) {
        return Guide::gmail;
    }
    return target_.guide;
}

std::optional<std::string> AccountSetupFlow::domain() const
{
    return ServerDiscovery::domain(utf8(email_));
}

void AccountSetupFlow::setEmail(const QString& email)
{
    // Compared before storing, so that setting the same text again keeps a confirmation already
    // given.
    if (email != email_) {
        hostsConfirmed_ = false;
    }
    email_ = email;
}

void AccountSetupFlow::editServers()
{
    showManual_ = true;
    changed();
}

bool AccountSetupFlow::available() const
{
    return !services_.available || services_.available();
}

void AccountSetupFlow::changed()
{
    if (onChange_) {
        onChange_();
    }
}

void AccountSetupFlow::clearPassword()
{
    // Overwrites the characters this flow holds before letting them go.
    password_.fill(QChar(0));
    password_.clear();
}

void AccountSetupFlow::prefill()
{
    if (!target_.accountId || !available() || !services_.storedSettings) {
        return;
    }
    // Taking a new number also retires an earlier look-up or prefill that has not answered yet.
    const std::uint64_t request = ++request_;
    std::weak_ptr<AccountSetupFlow*> weak = self_;
    services_.storedSettings(*target_.accountId, [weak, request](std::optional<IMAPAccounts::Settings> settings) {
        const auto self = weak.lock();
        if (!self || (*self)->request_ != request || !settings) {
            return;
        }
        (*self)->fillFromStored(*settings);
    });
}

void AccountSetupFlow::fillFromStored(const IMAPAccounts::Settings& settings)
{
    email_ = fromUtf8(settings.email);
    name_ = fromUtf8(settings.displayName);
    setServers(settings.imap, settings.smtp, settings.username);
    // Kept so that settings() sends the account's own kind back when only the password is renewed,
    // whatever the address or provider suggests.
    storedKind_ = settings.kind;
    // The provider is settled in three steps, each used only when those before gave nothing: the
    // built-in entry for the address, the IMAP host, then the stored kind. The host test
    // recognises Gmail for an address whose own domain does not reveal it.
    const auto builtIn = ServerDiscovery::builtIn(settings.email);
    provider_ = builtIn ? builtIn->provider : std::nullopt;
    if (!provider_ && settings.imap.host == knownProviderHosts(KnownProvider::gmail).imap) {
        provider_ = KnownProvider::gmail;
    }
    if (!provider_ && settings.kind == AccountKind::icloud) {
        provider_ = KnownProvider::icloud;
    }
    step_ = Step::password;
    changed();
}

void AccountSetupFlow::lookUp()
{
    // Only the address step may start a look-up, so a second call while one is running does
    // nothing.
    if (step_ != Step::address || !domain()) {
        return;
    }
    errorText_.reset();
    // The trimmed address is stored because settings() later sends email_ as it stands, without
    // trimming it again.
    setEmail(trimmed(email_));
    // Set before the service is called, so that an answer given inside the call itself passes the
    // step test in the callback.
    step_ = Step::lookingUp;
    const std::uint64_t request = ++request_;
    changed();
    // With no service to ask, the look-up ends as if nothing was found and the user still reaches
    // the manual fields.
    if (!available() || !services_.discover) {
        finishLookUp(std::nullopt);
        return;
    }
    std::weak_ptr<AccountSetupFlow*> weak = self_;
    services_.discover(utf8(email_), [weak, request](std::optional<DiscoveredSettings> result) {
        const auto self = weak.lock();
        // The number alone is not enough: back() and startManual() leave the looking-up step
        // without taking a new one, so the step is tested too.
        if (!self || (*self)->request_ != request || (*self)->step_ != Step::lookingUp) {
            return;
        }
        (*self)->finishLookUp(std::move(result));
    });
}

void AccountSetupFlow::finishLookUp(std::optional<DiscoveredSettings> result)
{
    // Replaced even when nothing was found, so that hostsToConfirm() does not compare the fields
    // with hosts from an earlier address.
    discovered_ = result;
    provider_ = result ? result->provider : std::nullopt;
    // Hosts found now are new to the user, whatever was confirmed before.
    hostsConfirmed_ = false;
    if (result) {
        apply(*result);
        showManual_ = false;
        step_ = Step::password;
        changed();
    } else {
        // Passing false keeps servers already in the form; guesses are filled in only when the
        // IMAP host is empty.
        startManual(false);
        errorText_ = qtTrId("account.setup.notFound");
        changed();
    }
}

void AccountSetupFlow::startManual(bool clear)
{
    const QString domain = fromUtf8(this->domain().value_or(std::string()));
    if (clear || imapHost_.isEmpty()) {
        imapHost_ = QStringLiteral("imap.") + domain;
        smtpHost_ = QStringLiteral("smtp.") + domain;
        imapPort_ = 993;
        imapSecurity_ = ServerSecurity::tls;
        smtpPort_ = 465;
        smtpSecurity_ = ServerSecurity::tls;
        username_ = email_;
    }
    showManual_ = true;
    step_ = Step::password;
    changed();
}

void AccountSetupFlow::apply(const DiscoveredSettings& settings)
{
    setServers(settings.imap, settings.smtp, settings.username);
}

// Does not call changed(): finishLookUp and fillFromStored do that after setting the rest of their
// state, so the view does not see a half-filled form.
void AccountSetupFlow::setServers(const ServerEndpoint& imap, const ServerEndpoint& smtp, const std::string& username)
{
    imapHost_ = fromUtf8(imap.host);
    imapPort_ = imap.port;
    imapSecurity_ = imap.security;
    smtpHost_ = fromUtf8(smtp.host);
    smtpPort_ = smtp.port;
    smtpSecurity_ = smtp.security;
    username_ = fromUtf8(username);
}

void AccountSetupFlow::back()
{
    if (!canGoBack()) {
        return;
    }
    // The form's contents stay for the next attempt. A look-up still running is dropped when it
    // answers, as the step is no longer lookingUp.
    step_ = Step::address;
    errorText_.reset();
    changed();
}

QStringList AccountSetupFlow::hostsToConfirm() const
{
    QStringList hosts;
    if (!discovered_ || hostsConfirmed_) {
        return hosts;
    }
    // Hosts only DNS records or a probe named are never taken on trust, whatever discovery marked.
    const bool fromDNS = discovered_->source == DiscoveredSettings::Source::srv
        || discovered_->source == DiscoveredSettings::Source::guess;
    // A host counts only while its field still holds it, so one the user has replaced by hand
    // needs no confirmation. If an SRV answer named mail.example.net for both IMAP and SMTP, the
    // list holds it once; after the IMAP field is changed it is still listed because of SMTP.
    const auto check = [&](const ServerEndpoint& found, bool marked, const QString& inUse) {
        const QString host = fromUtf8(found.host);
        if ((marked || fromDNS) && trimmed(inUse).toLower() == host.toLower()
            && !hosts.contains(host, Qt::CaseInsensitive)) {
            hosts.append(host);
        }
    };
    check(discovered_->imap, discovered_->imapNeedsConfirmation, imapHost_);
    check(discovered_->smtp, discovered_->smtpNeedsConfirmation, smtpHost_);
    return hosts;
}

void AccountSetupFlow::confirmHosts()
{
    // One flag covers both hosts. Another address or a finished look-up lowers it again.
    hostsConfirmed_ = true;
    changed();
}

bool AccountSetupFlow::canSignIn() const
{
    // A Microsoft provider blocks this password sign-in however complete the form is. signIn()
    // tests the same condition, so the rule does not depend on the view disabling its button.
    return !password_.isEmpty() && !imapHost_.isEmpty() && !smtpHost_.isEmpty() && !username_.isEmpty() && !isVerifying_
        && step_ == Step::password && provider_ != KnownProvider::microsoft && hostsToConfirm().isEmpty();
}

IMAPAccounts::Settings AccountSetupFlow::settings() const
{
    const std::string domain = this->domain().value_or(std::string());
    // Any one of the provider, the target's guide or the address's domain is enough for the iCloud
    // kind. All else, Gmail included, is plain IMAP.
    const bool icloud = provider_ == KnownProvider::icloud || target_.guide == Guide::icloud
        || ServerDiscovery::icloudDomains().contains(domain);
    AccountKind kind = icloud ? AccountKind::icloud : AccountKind::imap;
    if (target_.accountId && storedKind_) {
        kind = *storedKind_;
    }
    // Trimming is done on the copy that is sent, so the fields keep the text as typed.
    return IMAPAccounts::Settings{.email = utf8(email_),
        .displayName = utf8(trimmed(name_)),
        .kind = kind,
        .imap = {utf8(trimmed(imapHost_)), portValue(imapPort_), imapSecurity_},
        .smtp = {utf8(trimmed(smtpHost_)), portValue(smtpPort_), smtpSecurity_},
        .username = utf8(trimmed(username_))};
}

void AccountSetupFlow::signIn()
{
    // Also keeps a second sign-in from overlapping the first, and the password from going to
    // discovered hosts the user has not confirmed.
    if (!available() || !services_.signIn || !canSignIn()) {
        return;
    }
    errorText_.reset();
    certificateSuggestion_.reset();
    // Raised before the service is called, as an answer given at once lowers it again. While it is
    // up, canSignIn() and canGoBack() both refuse.
    isVerifying_ = true;
    changed();

    // Captured by the callback because the setters still work during verification; a failure must
    // be matched against the servers that were tried, not the fields as they are by then.
    const IMAPAccounts::Settings sent = settings();
    std::weak_ptr<AccountSetupFlow*> weak = self_;
    services_.signIn(sent, utf8(password_), [weak, sent](AsyncResult<Account> result) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        AccountSetupFlow& flow = **self;
        if (result.succeeded()) {
            flow.clearPassword();
            flow.isVerifying_ = false;
            flow.changed();
            // Comes last, with no use of flow after it: the window closes in response and the flow
            // may go with it.
            if (flow.onFinished_) {
                flow.onFinished_();
            }
            return;
        }
        // The password is kept on failure, so the user can correct a server field and try again
        // without retyping it.
        flow.signInFailed(result.error(), sent);
    });
}

void AccountSetupFlow::signInFailed(std::exception_ptr error, const IMAPAccounts::Settings& sent)
{
    try {
        // Rethrowing is how the stored exception gets sorted by type: a MailServerError chooses
        // its own text and next step, anything else gets the general text.
        std::rethrow_exception(error);
    } catch (const MailServerError& serverError) {
        errorText_ = message(serverError, activeGuide());
        switch (serverError.kind()) {
        // The server fields are not opened here, since the login was refused rather than the
        // server being wrong.
        case MailServerError::Case::wrongPassword:
            break;
        case MailServerError::Case::certificate:
        case MailServerError::Case::certificateName: {
            // The payload is taken as the failing host. With imap.example.org and
            // smtp.example.org, a payload of smtp.example.org picks SMTP. When both share one
            // host, or the payload matches neither, IMAP and its port are used.
            const ServerEndpoint& endpoint
                = serverError.payload() == sent.smtp.host && sent.smtp.host != sent.imap.host ? sent.smtp : sent.imap;
            if (endpoint.security == ServerSecurity::tls && services_.certificateHosts) {
                // Shows the error text at once, while isVerifying_ stays true until the names
                // arrive. That keeps a new sign-in from starting in between, so this callback
                // needs no request number. It also does the closing steps itself, as the return
                // below skips those at the end.
                changed();
                std::weak_ptr<AccountSetupFlow*> weak = self_;
                const QString from = fromUtf8(endpoint.host).toLower();
                services_.certificateHosts(endpoint.host, endpoint.port, [weak, from](std::vector<std::string> names) {
                    const auto self = weak.lock();
                    if (!self) {
                        return;
                    }
                    AccountSetupFlow& flow = **self;
                    // Only the first name is offered. With none, the server fields open with just
                    // the error text.
                    if (!names.empty()) {
                        flow.certificateSuggestion_ = CertificateSuggestion{from, fromUtf8(names.front())};
                    }
                    flow.showManual_ = true;
                    flow.isVerifying_ = false;
                    flow.changed();
                });
                return;
            }
            showManual_ = true;
            break;
        }
        case MailServerError::Case::unreachable:
        case MailServerError::Case::tlsNotOffered:
        case MailServerError::Case::rejected:
        case MailServerError::Case::mailboxMissing:
        case MailServerError::Case::other:
        case MailServerError::Case::protocolError:
            showManual_ = true;
            break;
        }
    } catch (...) {
        errorText_ = qtTrId("account.setup.error.other");
    }
    isVerifying_ = false;
    changed();
}

// Only the wrong-password text depends on the guide. Connection and certificate errors are given
// the host from the payload, and the remaining kinds share the general text.
QString AccountSetupFlow::message(const MailServerError& error, std::optional<AccountSetupTarget::Guide> guide)
{
    const QString host = fromUtf8(error.payload());
    switch (error.kind()) {
    case MailServerError::Case::certificate:
        return qtTrId("account.setup.error.certificate ").arg(host);
    case MailServerError::Case::certificateName:
        return qtTrId("account.setup.error.certificateName ").arg(host);
    case MailServerError::Case::unreachable:
        return qtTrId("account.setup.error.unreachable ").arg(host);
    case MailServerError::Case::tlsNotOffered:
        return qtTrId("account.setup.error.tlsNotOffered ").arg(host);
    case MailServerError::Case::wrongPassword:
        if (guide == Guide::icloud) {
            return qtTrId("account.setup.error.wrongPassword.icloud");
        }
        if (guide == Guide::gmail) {
            return qtTrId("account.setup.error.wrongPassword.gmail");
        }
        return qtTrId("account.setup.error.wrongPassword");
    case MailServerError::Case::rejected:
    case MailServerError::Case::mailboxMissing:
    case MailServerError::Case::other:
    case MailServerError::Case::protocolError:
        break;
    }
    // The error's own text is for the log, never for the user.
    return qtTrId("account.setup.error.other");
}

void AccountSetupFlow::useSuggestedServer(const QString& from, const QString& to)
{
    // The field is trimmed and lower-cased for the comparison but from is not, so it must arrive
    // lower-cased, as signInFailed stores it. Both fields are tested because one host may serve
    // both; ports and security stay as they were.
    if (trimmed(imapHost_).toLower() == from) {
        imapHost_ = to;
    }
    if (trimmed(smtpHost_).toLower() == from) {
        smtpHost_ = to;
    }
    certificateSuggestion_.reset();
    errorText_.reset();
    showManual_ = true;
    changed();
}

QString AccountSetupFlow::title() const
{
    // An account id outranks the guide. The guide is read from the target and not from
    // activeGuide(), so the title does not change when discovery finds another provider.
    if (target_.accountId) {
        return qtTrId("account.setup.title.password");
    }
    if (target_.guide == Guide::gmail) {
        return qtTrId("account.setup.title.gmail");
    }
    if (target_.guide == Guide::icloud) {
        return qtTrId("account.setup.title.icloud");
    }
    return qtTrId("account.setup.title.other");
}

}  // namespace corvane
