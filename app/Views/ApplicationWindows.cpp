#include "Views/ApplicationWindows.h"

#include "App/AppModel.h"
#include "Providers/MailServerError.h"
#include "Views/Accounts/AccountSetupView.h"
#include "Views/SettingsView.h"
#include "Views/SidebarView.h"

namespace corvane {

namespace {

// Without a mail service (the database is not open) there is nothing to sign in with; the setup
// window does not offer sign-in then, so this answers only a call that raced the shutdown.
AccountSetupFlow::SignIn signInThrough(AppModel& model)
{
    return [&model](
               IMAPAccounts::Settings settings, std::string password, std::function<void(AsyncResult<Account>)> done) {
        if (MailService* mail = model.mail()) {
            mail->addIMAPAccount(std::move(settings), std::move(password), nullptr, std::move(done));
        } else {
            done(AsyncResult<Account>::failure(
                std::make_exception_ptr(MailServerError::other("The mail service is not running."))));
        }
    };
}

}  // namespace

ApplicationWindows::ApplicationWindows(AppModel& model)
    : registry_({}, AccountSetupView::content(model, signInThrough(model)),
        [this, &model] {
            return new SettingsView(
                model, [this](const AccountSetupTarget& target) { registry_.openAccountSetup(target); });
        })
    , mainWindow_(model)
{
    mainWindow_.sidebar()->setOpenAccountSetup(
        [this](const AccountSetupTarget& target) { registry_.openAccountSetup(target); });
    SettingsView::addCommand(mainWindow_, [this] { registry_.openSettings(); });
}

}  // namespace corvane
