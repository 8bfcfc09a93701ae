#pragma once

#include "App/Accounts/AccountSetupTarget.h"

#include <QGroupBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace corvane {

// The boxed, numbered steps for making an app-specific password at a provider, a note, and a
// button that opens the provider's page for it.
class PasswordGuide : public QGroupBox {
    Q_OBJECT

public:
    using OpenURL = std::function<void(const QUrl&)>;

    // Everything a guide shows, already localised.
    struct Texts {
        QString intro;
        QString title;
        QStringList steps;
        QString note;
        QString open;
        QUrl page;
    };

    static Texts texts(AccountSetupTarget::Guide guide);

    // Without `openURL` the button hands the page to the desktop's browser.
    explicit PasswordGuide(AccountSetupTarget::Guide guide, OpenURL openURL = {}, QWidget* parent = nullptr);

    AccountSetupTarget::Guide guide() const noexcept { return guide_; }

private:
    AccountSetupTarget::Guide guide_;
    OpenURL openURL_;
};

}  // namespace corvane
