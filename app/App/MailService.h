#pragma once

#include "App/AsyncResult.h"
#include "App/PostedWork.h"
#include "App/WorkQueue.h"
#include "CoreModel/Account.h"
#include "CoreModel/Attachment.h"
#include "CoreModel/Bytes.h"
#include "CoreModel/Message.h"
#include "Providers/IMAP/IMAPAccountSettings.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

class AccountSyncEngine;
class FolderManaging;
class MailStore;
class QueueStore;
class SyncCoordinator;
struct MailAction;
struct OneClickUnsubscriber;

// The adapter between the GUI thread and the sync core, one per opened database: it runs the
// core's calls (the engine registry, the coordinator, the queue, account setup and removal) on
// its workers and posts their results to the GUI thread, and keeps the sync status the sidebar
// shows. It decides nothing of its own: the rules live in the core.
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

    // What the service works with besides the store (MailServiceServices.h).
    struct Services;

    template <class Value>
    using Done = std::function<void(AsyncResult<Value>)>;

    // The keychain service of IMAP passwords and OAuth tokens.
    static constexpr const char* keychainService = "app.corvane.Corvane";

    // Builds the coordinator without starting anything.
    MailService(MailStore store, Services services, QObject* parent = nullptr);
    ~MailService() override;

    const SyncCoordinator& coordinator() const noexcept;
    // The client of one-click unsubscribes; safe from any thread.
    const OneClickUnsubscriber& oneClickUnsubscriber() const noexcept;

    // The last status the coordinator reported per account; an account that never reported has none.
    const std::map<std::int64_t, SyncStatus>& syncStatus() const noexcept { return syncStatus_; }
    void setSyncStatus(std::map<std::int64_t, SyncStatus> statuses);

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
    // Whether the account's engine manages folders; false while it has none yet (as engine()).
    bool managesFolders(std::int64_t accountId);
    // The account's engine (EngineRegistry::engine). Reads the store: any thread but the GUI thread.
    std::shared_ptr<AccountSyncEngine> resolveEngine(std::int64_t accountId);
    // The account's engine's folder management, with the engine kept alive by the pointer; nothing
    // when there is no engine or it manages no folders. As resolveEngine: not on the GUI thread.
    std::shared_ptr<FolderManaging> folderManager(std::int64_t accountId);
    // EngineRegistry::serverSettings. One short read on a reader connection: not on the GUI thread.
    std::optional<IMAPAccounts::Settings> serverSettings(std::int64_t accountId) const;

    // Wakes the coordinator for the account (every account without one) and makes a sync due now.
    void sync(std::optional<std::int64_t> accountId);
    // Wakes the coordinator for the account's queue without forcing a sync.
    void kick(std::int64_t accountId);
    // Queues the action for the message's account and wakes it; a message that is gone queues
    // nothing. Never reports to the caller: a failed enqueue is logged.
    void perform(MailAction action, std::int64_t messageId);
    // The action on the listed messages (QueueStore::enqueueForMessages: each placement's origin is
    // `shownMailbox` where the message is in it) in one write on the store worker, then their
    // accounts woken. Never reports to the caller: a failed enqueue is logged and queues nothing.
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

    // AccountSetup::addIMAPAccount. The password is forgotten once it is stored.
    void addIMAPAccount(IMAPAccounts::Settings settings, std::string password, QObject* receiver, Done<Account> done);
    // True from the start of an add until its answer; one flag for all of them, with no count.
    bool isAddingAccount() const noexcept { return isAddingAccount_; }
    // AccountRemoval::removeAccount; on success the account's sync status goes too.
    void removeAccount(const Account& account, QObject* receiver, Done<std::monostate> done);

    // OAuth sign-in of Gmail and Microsoft accounts (MailServiceSignIn.cpp): the browser opens on
    // the provider's page, the tokens go to the keychain, the account is saved and synced. Each
    // answers on the GUI thread as the calls above do, with the account, or with AddAccountError,
    // or with CancellationError for a sign-in the user refused, that timed out without an answer
    // or that shutdown() stopped: nothing is stored then. isAddingAccount() holds meanwhile.

    // Whether this build has an OAuth client for the provider.
    bool isGoogleConfigured() const noexcept;
    bool isMicrosoftConfigured() const noexcept;
    // The Microsoft client id, for the administrator's consent link; nothing when not configured.
    std::optional<std::string> microsoftClientId() const;
    // A new account, or `reauth` signed in again (its address must come back; its colour stays).
    void connectGmail(std::optional<Account> reauth, QObject* receiver, Done<Account> done);
    void connectMicrosoft(std::optional<Account> reauth, QObject* receiver, Done<Account> done);
    // Renews the authorisation of a Gmail or Microsoft account; notConfigured for a password account.
    using QObject::connect;
    void connect(const Account& account, QObject* receiver, Done<Account> done);

    // The short code of an error in the service's log lines (errorCode); never a secret.
    static std::string code(std::exception_ptr error);

    // Blocks until the store work queued before the call has finished. For tests and quitting.
    void waitForStoreWork();

signals:
    void syncStatusChanged();
    // An engine was built: views that found none may ask again.
    void enginesChanged();
    void isAddingAccountChanged();

private:
    // The core's parts the service runs: the store, the engine registry, the coordinator and the
    // account use cases (MailService.cpp).
    struct Core;

    void forEachFailedAction(
        std::string_view failureText, const std::function<void(const QueueStore&, std::int64_t)>& change) const;
    void update(std::int64_t accountId, SyncStatus status);

    // Runs `work` on an engine worker and hands its result to `done` on the GUI thread.
    template <class Value, class Work>
    void runEngineWork(QObject* receiver, Done<Value> done, Work work);
    // As runEngineWork, and `finish` runs on the GUI thread before `done`, also when the receiver
    // is gone.
    template <class Value, class Work, class Finish>
    void runEngineWork(QObject* receiver, Done<Value> done, Work work, Finish finish);
    void setAddingAccount(bool adding);
    // Runs one sign-in on an engine worker with the browser opened on the GUI thread.
    template <class SignIn>
    void runSignIn(QObject* receiver, Done<Account> done, SignIn signIn);

    std::map<std::int64_t, SyncStatus> syncStatus_;
    bool isAddingAccount_ = false;
    // Accounts whose engine a view asked for and a worker is building; GUI thread only.
    std::set<std::int64_t> requestedEngines_;
    std::atomic<bool> shutDown_ = false;

    std::unique_ptr<Core> core_;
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
    // The service outlives the queue (shutdown joins it); the receiver is checked where it lives.
    postWork<Value>(engineWork_, this, std::move(work),
        [target, done = std::move(done), finish = std::move(finish)](const AsyncResult<Value>& result) {
            finish(result);
            if (target) {
                done(result);
            }
        });
}

}  // namespace corvane
