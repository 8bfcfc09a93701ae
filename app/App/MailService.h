#pragma once

#include "App/AsyncResult.h"
#include "App/ProviderEngines.h"
#include "App/WorkQueue.h"
#include "CoreModel/Account.h"
#include "CoreModel/Attachment.h"
#include "CoreModel/Bytes.h"
#include "CoreModel/Message.h"
#include "Platform/Clock.h"
#include "Platform/SecretStore.h"
#include "Providers/IMAP/IMAPAccounts.h"
#include "Providers/IMAP/KnownProvider.h"
#include "Security/KeychainStore.h"
#include "Storage/MailStore.h"
#include "Sync/NetworkStatusSource.h"
#include "Queue/MailAction.h"
#include "Sync/SyncCoordinator.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

class FolderManaging;
class QueueStore;

class AccountSyncEngine;

// The bridge between the views and the sync core, one per opened database: the engine of each
// account, the one sync coordinator, the sync status the sidebar shows, and the calls through which
// views queue mail actions and fetch bodies and attachments.
//
// Lives on the GUI thread, and every member is called there unless it says otherwise. Nothing here
// blocks it: store writes run in order on one worker thread, engine calls on worker threads of
// their own, and results come back as queued calls to the GUI thread. shutdown(), which the
// destructor calls, stops all of it before the service goes.
class MailService : public QObject {
    Q_OBJECT

public:
    // The only status vocabulary the views see.
    enum class SyncStatus { idle, syncing, failed, offline };

    // What the service works with besides the store.
    struct Services {
        std::shared_ptr<const NetworkStatusSource> network;
        ProviderEngines::Builder buildEngine;
        // The keychain's items; nothing means the Secret Service.
        std::shared_ptr<SecretStore> secrets;
        std::shared_ptr<const Clock> clock;
        // The clients that check a new account's logins; certificates are always verified, and
        // tests add their own root here.
        NetworkIMAPClient::Options verifyIMAP;
        NetworkSMTPClient::Options verifySMTP;

        // The machine's network, this build's engines, the Secret Service and the system clock.
        static Services system();
    };

    template <class Value>
    using Done = std::function<void(AsyncResult<Value>)>;

    // The keychain service of IMAP passwords and OAuth tokens.
    static constexpr const char* keychainService = "app.corvane.Corvane";
    // The SMTP host of Gmail, which files sent mail itself.
    static constexpr std::string_view gmailSubmissionHost = knownProviderHosts(KnownProvider::gmail).smtp;

    // Builds the coordinator without starting anything.
    MailService(MailStore store, Services services, QObject* parent = nullptr);
    ~MailService() override;

    const MailStore& store() const noexcept { return store_; }
    const SyncCoordinator& coordinator() const noexcept { return *coordinator_; }

    // The last status the coordinator reported per account; an account that never reported has none.
    const std::map<std::int64_t, SyncStatus>& syncStatus() const noexcept { return syncStatus_; }
    void setSyncStatus(std::map<std::int64_t, SyncStatus> statuses);
    static SyncStatus statusFor(const SyncCoordinator::Status& status) noexcept;

    // Starts the coordinator off the GUI thread (it first puts interrupted queue rows back).
    void start();
    // Installs the hook the coordinator runs after each successful sync of an account.
    void setAutomation();
    // Stops, in order: the queued store work (what is queued still runs, so no action is lost),
    // the coordinator with its passes and inbox watchers, and the engine calls the views started;
    // then lets go of the engines. No callback reaches the service or a receiver afterwards.
    void shutdown();

    // The account's engine when it has been built; otherwise nothing now, and enginesChanged()
    // once it has been. Views ask while drawing and ask again on that signal.
    std::shared_ptr<AccountSyncEngine> engine(std::int64_t accountId);
    // The account's engine, built and cached on first use; nothing for an account without one,
    // and then nothing is cached and the next call tries again. Reads the store: any thread but
    // the GUI thread.
    std::shared_ptr<AccountSyncEngine> resolveEngine(std::int64_t accountId);
    // Whether the account's engine manages folders; false while it has none yet, and then
    // enginesChanged() follows once one is built.
    bool managesFolders(std::int64_t accountId);
    // The account's engine as a folder manager, built on first use; nothing when the account has
    // no engine or its engine manages no folders. Reads the store: any thread but the GUI thread.
    std::shared_ptr<FolderManaging> folderManager(std::int64_t accountId);
    // The stored settings of an IMAP or iCloud account; nothing when the account or its server
    // row is missing or cannot be read. One short read on a reader connection.
    std::optional<IMAPAccounts::Settings> serverSettings(std::int64_t accountId) const;

    // Wakes the coordinator for the account (every account without one) and makes a sync due now.
    void sync(std::optional<std::int64_t> accountId);
    // Wakes the coordinator for the account's queue without forcing a sync.
    void kick(std::int64_t accountId);
    // Queues the action for the message's account and wakes it; a message that is gone queues
    // nothing. Never reports to the caller: a failed enqueue is logged.
    void perform(MailAction action, std::int64_t messageId);
    // The same for each message in order. A move, archive or trash takes as its source the shown
    // mailbox for a message linked to it, and none for any other (a search over every account
    // lists messages of other mailboxes); the links are read on the store worker.
    void perform(MailAction action, std::vector<std::int64_t> messageIds, std::optional<std::int64_t> shownMailbox);
    // Failed sends back to pending, then every account woken.
    void retryFailedSends();
    // Failed sends dropped, their drafts back to editing.
    void discardFailedSends();

    // The three below answer on the GUI thread through `done`, only while both the service and
    // `receiver` still exist (nothing for receiver means the service alone).

    // The stored bytes, or else the account's engine fetches them. Without an engine it fails
    // with MailServerError other "no engine".
    void attachmentData(const Attachment& attachment, std::int64_t accountId, QObject* receiver, Done<Bytes> done);
    // Has the engine fetch and store the body of a message that never had one.
    void fetchBodyIfNeeded(const Message& message, QObject* receiver, Done<std::monostate> done);
    // True when the provider gave back the message it held. Without an engine it fails with
    // MailServerError other "no engine".
    void cancelScheduledSend(std::int64_t accountId, std::string ref, QObject* receiver, Done<bool> done);

    // Adding and removing accounts (MailServiceAccounts.cpp). Both answer on the GUI thread as the
    // calls above do; the work runs on an engine worker.

    // Checks the logins of both servers, then stores the password in the keychain and the account
    // with its servers and default identity, and answers the saved account. An account of the same
    // kind and address is updated and keeps its colour; its engine and coordinator state are
    // dropped so the next sync uses the new settings. A failed check stores nothing. The error of
    // the check or the save reaches `done` unchanged. The password is forgotten once it is stored.
    void addIMAPAccount(IMAPAccounts::Settings settings, std::string password, QObject* receiver, Done<Account> done);
    // True from the start of an add until its answer; one flag for all of them, with no count.
    bool isAddingAccount() const noexcept { return isAddingAccount_; }
    // Forgets the account in the coordinator, closes its engine and deletes its rows; only then
    // removes its password or tokens (revoking a Gmail grant when Google sign-in is configured).
    // A failed row deletion reaches `done` and leaves the secrets in place; a failure with the
    // secrets is logged, and the removal still succeeds. An account without an id is left alone.
    void removeAccount(const Account& account, QObject* receiver, Done<std::monostate> done);
    // The first palette colour no existing account has (exact text), or, when all ten are taken,
    // the colour at the number of accounts modulo ten.
    static std::string nextColor(const std::vector<Account>& existing);

    // The short code of an error in the service's log lines; never a secret.
    static std::string code(std::exception_ptr error);

    // Blocks until the store work queued before the call has finished. For tests and quitting.
    void waitForStoreWork();

signals:
    void syncStatusChanged();
    // An engine was built: views that found none may ask again.
    void enginesChanged();
    void isAddingAccountChanged();

private:
    void forEachFailedAction(
        std::string_view failureText, const std::function<void(const QueueStore&, std::int64_t)>& change) const;
    void update(std::int64_t accountId, SyncStatus status);
    ProviderEngines::Credentials credentialsFor(const IMAPAccounts::Settings& settings) const;

    // Runs `work` on an engine worker and hands its result to `done` on the GUI thread.
    template <class Value, class Work>
    void runEngineWork(QObject* receiver, Done<Value> done, Work work);
    // As runEngineWork, and `finish` runs on the GUI thread before `done`, also when the receiver
    // is gone.
    template <class Value, class Work, class Finish>
    void runEngineWork(QObject* receiver, Done<Value> done, Work work, Finish finish);
    void setAddingAccount(bool adding);
    // Takes the account's engine out of the cache and closes its connection; on a worker.
    void dropEngine(std::int64_t accountId);

    const MailStore store_;
    const ProviderEngines::Builder buildEngine_;
    const KeychainStore keychain_;
    const NetworkIMAPClient::Options verifyIMAP_;
    const NetworkSMTPClient::Options verifySMTP_;
    std::map<std::int64_t, SyncStatus> syncStatus_;
    bool isAddingAccount_ = false;

    std::mutex enginesMutex_;
    std::map<std::int64_t, std::shared_ptr<AccountSyncEngine>> engines_;
    // Accounts whose engine a view asked for and a worker is building; GUI thread only.
    std::set<std::int64_t> requestedEngines_;
    std::atomic<bool> shutDown_ = false;

    std::unique_ptr<SyncCoordinator> coordinator_;
    // One thread, so queued actions reach the store in the order the user gave them.
    WorkQueue storeWork_{"lagringskön", 1};
    WorkQueue engineWork_{"motorkön", 4};
};

template <class Value, class Work>
void MailService::runEngineWork(QObject* receiver, Done<Value> done, Work work)
{
    runEngineWork<Value>(receiver, std::move(done), std::move(work), [](const AsyncResult<Value>&) {});
}

template <class Value, class Work, class Finish>
void MailService::runEngineWork(QObject* receiver, Done<Value> done, Work work, Finish finish)
{
    QPointer<QObject> target(receiver ? receiver : this);
    engineWork_.post([this, target, done = std::move(done), work = std::move(work), finish = std::move(finish)](
                         std::stop_token stop) mutable {
        std::optional<AsyncResult<Value>> result;
        try {
            result.emplace(AsyncResult<Value>::success(work(stop)));
        } catch (...) {
            result.emplace(AsyncResult<Value>::failure(std::current_exception()));
        }
        // The service outlives this thread (shutdown joins it); the receiver is checked where it lives.
        QMetaObject::invokeMethod(
            this,
            [target, done, finish, result = std::move(*result)] {
                finish(result);
                if (target) {
                    done(result);
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace corvane
