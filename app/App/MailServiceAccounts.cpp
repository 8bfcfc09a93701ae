#include "App/MailService.h"

#include "App/MailServiceCore.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// Overwrites the text before its memory is given back, so a password does not linger in freed
// heap after the call that needed it.
void wipe(std::string& secret) noexcept
{
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
    secret.shrink_to_fit();
}

}  // namespace

void MailService::setAddingAccount(bool adding)
{
    if (isAddingAccount_ == adding) {
        return;
    }
    isAddingAccount_ = adding;
    emit isAddingAccountChanged();
}

void MailService::addIMAPAccount(
    IMAPAccounts::Settings settings, std::string password, QObject* receiver, Done<Account> done)
{
    setAddingAccount(true);
    // Shared, so that the copies the work queue may make all hold one buffer, wiped after use.
    auto secret = std::make_shared<std::string>(std::move(password));
    wipe(password);
    runEngineWork<Account>(
        receiver, std::move(done),
        [this, settings = std::move(settings), secret](std::stop_token stop) {
            struct Wipe {
                std::string& text;
                ~Wipe() { wipe(text); }
            } wipeAfterwards{*secret};
            return core_->accountSetup.addIMAPAccount(settings, *secret, stop);
        },
        [this](const AsyncResult<Account>&) { setAddingAccount(false); });
}

void MailService::removeAccount(const Account& account, QObject* receiver, Done<std::monostate> done)
{
    runEngineWork<std::monostate>(
        receiver, std::move(done),
        [this, account](std::stop_token stop) {
            core_->accountRemoval.removeAccount(account, stop);
            return std::monostate{};
        },
        [this, id = account.id](const AsyncResult<std::monostate>& result) {
            if (id && result.succeeded() && syncStatus_.erase(*id) > 0) {
                emit syncStatusChanged();
            }
        });
}

}  // namespace corvane
