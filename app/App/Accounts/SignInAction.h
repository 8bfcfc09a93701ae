#pragma once

#include "CoreModel/Account.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>

namespace corvane {

class AppContext;
class MailService;

// The one way the interface starts an OAuth sign-in, without drawing: which mail-service call a
// button makes, when it may, and what its two alerts show. Every add-account entry, the Microsoft
// hint of account setup and the re-authorisation button hold one. GUI thread only.
class SignInAction : public QObject {
    Q_OBJECT

public:
    enum class Provider { gmail, microsoft };

    // Whether a sign-in control can start, and why not.
    struct Availability {
        bool enabled = false;
        // Empty while enabled, and while only another sign-in or the opening database holds it up.
        QString reason;

        friend bool operator==(const Availability&, const Availability&) = default;
    };

    // The rule shared by every sign-in control: disabled without a mail service (the data is not
    // open) and while any account is being added; disabled with the reason when this build has
    // no OAuth client for the provider.
    static Availability availability(const MailService* mail, Provider provider);

    // With `reauth` the account's own provider signs it in again and `provider` is not used.
    SignInAction(AppContext& context, Provider provider, std::optional<Account> reauth, QObject* parent = nullptr);

    // The label: the re-authorisation's, or the provider's add-account entry.
    QString title() const;
    Availability availability() const;
    // Starts the sign-in and returns at once; does nothing while unavailable. The answer lands in
    // errorMessage() or adminConsent(); a cancelled sign-in changes nothing.
    void signIn();

    // The error alert's message while it is shown.
    const std::optional<QString>& errorMessage() const noexcept { return errorMessage_; }
    bool adminConsent() const noexcept { return adminConsent_; }
    void dismissError();
    void dismissAdminConsent();
    // The tenant-wide consent link an administrator opens; nothing without a Microsoft client.
    std::optional<QString> adminConsentLink() const;

    // The error alert's text for a failed sign-in; nothing for a cancelled one.
    static std::optional<QString> failureText(std::exception_ptr error);

signals:
    // The availability or an alert changed.
    void changed();

private:
    void failed(std::exception_ptr error);

    AppContext& context_;
    Provider provider_;
    std::optional<Account> reauth_;
    std::optional<QString> errorMessage_;
    bool adminConsent_ = false;
    QPointer<MailService> watched_;
};

}  // namespace corvane
