/*
 * Connects the GUI thread to the engine registry, the sync coordinator and the action queue. User
 * actions are posted to a one-thread store queue, written as queue rows, and then the coordinator
 * is triggered; fetches and cancelled sends run on the engine queue and answer through a callback.
 * Status and engine news come back as queued calls on the service, so the status map and the set
 * of requested engines need no lock. shutdown() takes the parts down in a fixed order, and the
 * destructor relies on it.
 */
#include "App/MailService.h"

#include "App/MailServiceCore.h"
#include "App/MailServiceServices.h"
#include "App/OAuthClients.h"
#include "Automation/AfterSyncAutomation.h"
#include "Platform/Log.h"
#include "Providers/AccountSyncEngine.h"
#include "Providers/FolderManaging.h"
#include "Providers/MailServerError.h"
#include "Queue/MailAction.h"
#include "Queue/QueueStore.h"
#include "Storage/MessageStore.h"
#include "Storage/ReaderStore.h"
#include "Sync/ErrorCode.h"
#include "Sync/SystemNetworkStatus.h"

#include <QMetaObject>

#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

namespace {

constexpr std::string_view logCategory = "sync";

SyncCoordinator::Policy coordinatorPolicy()
{
    // A full IMAP interval is five poll intervals (300 / 60), while the inbox fallback equals one.
    return SyncCoordinator::Policy{
        .pollInterval = 60,
        .imapFullInterval = 300,
        .imapInboxFallback = 60,
        .failureBase = 30,
        .failureMax = 900,
    };
}

// This build's OAuth clients at the providers' own hosts; none for a provider whose client id is
// not configured.
OAuthSignIn::Options signInOptions()
{
    // These options feed more than sign-in: system() gives both oauth values to the engine
    // builder, and Core gives the Google one to account removal. A provider skipped here keeps its
    // default oauth in those places too.
    OAuthSignIn::Options options;
    if (OAuthClients::isGoogleConfigured()) {
        options.google.oauth = OAuthProvider::google(std::string(OAuthClients::googleClientId()));
    }
    if (OAuthClients::isMicrosoftConfigured()) {
        options.microsoft.oauth = OAuthProvider::microsoft(std::string(OAuthClients::microsoftClientId()));
    }
    return options;
}

OAuthSignIn::Options withClock(OAuthSignIn::Options options, std::shared_ptr<const Clock> clock)
{
    // A clock already set in the options wins, so sign-in can run on another clock than the
    // coordinator; otherwise both share the one in Services.
    if (!options.clock) {
        options.clock = std::move(clock);
    }
    return options;
}

}  // namespace

// The callbacks run on the registry's and the coordinator's threads; shutdown() stops those before
// the service goes.
MailService::Core::Core(MailService& service, MailStore opened, Services services)
    : store(std::move(opened))
    , engines(store, KeychainStore(keychainService, services.secrets), std::move(services.buildEngine),
          [&service](std::int64_t) {
              // The signal must be emitted on the service's own thread, hence the queued call.
              // With the service as context object, Qt drops a call still waiting when the service
              // is destroyed.
              QMetaObject::invokeMethod(
                  &service, [&service] { emit service.enginesChanged(); }, Qt::QueuedConnection);
          })
    , coordinator(
          store, coordinatorPolicy(), std::move(services.network),
          [this](std::int64_t accountId) { return engines.engine(accountId); },
          [&service](std::int64_t accountId, SyncCoordinator::Status status) {
              // The status is mapped on the reporting thread, so the queued call carries plain
              // values and update() alone touches the map, on the service's thread.
              QMetaObject::invokeMethod(
                  &service,
                  [&service, accountId, mapped = syncStatusFor(status)] { service.update(accountId, mapped); },
                  Qt::QueuedConnection);
          },
          services.clock)
    , accountSetup(store, KeychainStore(keychainService, services.secrets), coordinator, engines,
          AccountSetup::networkCheck(std::move(services.verifyIMAP), std::move(services.verifySMTP)))
    , accountRemoval(
          store, KeychainStore(keychainService, services.secrets), coordinator, engines, services.signIn.google.oauth)
    , signIn(store, TokenVault(KeychainStore(keychainService, services.secrets)), coordinator, engines,
          withClock(services.signIn, services.clock))
    , openBrowser(std::move(services.openBrowser))
    , oneClickUnsubscriber(std::move(services.oneClickUnsubscriber))
{
}

// Folds the coordinator's five kinds into the four the views know: retrying shows as failed, and
// needsAuthentication shares idle.
MailService::SyncStatus syncStatusFor(const SyncCoordinator::Status& status) noexcept
{
    switch (status.kind()) {
    case SyncCoordinator::Status::Kind::retrying:
        return MailService::SyncStatus::failed;
    case SyncCoordinator::Status::Kind::idle:
        return MailService::SyncStatus::idle;
    case SyncCoordinator::Status::Kind::syncing:
        return MailService::SyncStatus::syncing;
    case SyncCoordinator::Status::Kind::offline:
        return MailService::SyncStatus::offline;
    case SyncCoordinator::Status::Kind::needsAuthentication:
        // The sign-in request reaches the views as the account's stored problem instead.
        return MailService::SyncStatus::idle;
    }
    // Reached only for a value outside the listed kinds. The switch has no default, so a compiler
    // that checks enum switches can warn when a kind is added.
    return MailService::SyncStatus::idle;
}

MailService::Services MailService::Services::system()
{
    auto clock = std::make_shared<SystemClock>();
    // Built before the Services value because the engine builder copies its oauth values. It is
    // moved only in the last initializer, and braced initializers are evaluated in order, so the
    // earlier reads see it intact.
    OAuthSignIn::Options signIn = signInOptions();
    return Services{
        .network = std::make_shared<SystemNetworkStatus>(),
        .buildEngine = ProviderEngines::builder(
            {}, {}, GmailConnection{.oauth = signIn.google.oauth}, {.oauth = signIn.microsoft.oauth, .clock = clock}),
        .secrets = nullptr,
        .clock = clock,
        .signIn = std::move(signIn),
    };
}

MailService::MailService(MailStore store, Services services, QObject* parent)
    : QObject(parent)
    , core_(std::make_unique<Core>(*this, std::move(store), std::move(services)))
{
}

MailService::~MailService()
{
    // Must run while core_ and both work queues still exist, since their tasks and callbacks use
    // them and the service.
    shutdown();
}

const OneClickUnsubscriber& MailService::oneClickUnsubscriber() const noexcept
{
    return core_->oneClickUnsubscriber;
}

const SyncCoordinator& MailService::coordinator() const noexcept
{
    return core_->coordinator;
}

void MailService::setSyncStatus(std::map<std::int64_t, SyncStatus> statuses)
{
    // Replaces the whole map, but an equal one emits nothing, which spares the views a needless
    // update.
    if (statuses == syncStatus_) {
        return;
    }
    syncStatus_ = std::move(statuses);
    emit syncStatusChanged();
}

void MailService::update(std::int64_t accountId, SyncStatus status)
{
    // A missing entry differs from an idle one, so an account's first report is signalled even if
    // it is idle. For reports of syncing, syncing and idle, the first and third emit and the
    // second does not.
    const auto found = syncStatus_.find(accountId);
    if (found != syncStatus_.end() && found->second == status) {
        return;
    }
    syncStatus_[accountId] = status;
    emit syncStatusChanged();
}

void MailService::start()
{
    // Shares the single store thread with the user's actions, so an action posted after start()
    // runs once the coordinator's start has returned.
    storeWork_.post([this](std::stop_token) { core_->coordinator.start(); });
}

void MailService::setAutomation()
{
    // On the coordinator's threads, with the store alone; true drains the account again.
    core_->coordinator.setAfterSync([automation = AfterSyncAutomation(core_->store)](std::int64_t accountId) {
        // The hook does not trigger the coordinator itself; the returned value is how it tells
        // that the automation has queued something for this account.
        return automation.run(accountId).queuedActions();
    });
}

void MailService::shutdown()
{
    // The exchange lets only the first call through, so an explicit shutdown followed by the
    // destructor does the work once.
    if (shutDown_.exchange(true)) {
        return;
    }
    // No engine is handed out from here on; the passes that hold one are stopped below.
    core_->engines.shutdown();
    // Comes before the coordinator is stopped, because waiting tasks may still call start() or
    // trigger() on it. In the other order a waiting start() would run after the stop.
    storeWork_.finish();
    core_->coordinator.stop();
    engineWork_.cancel();
}

std::shared_ptr<AccountSyncEngine> MailService::engine(std::int64_t accountId)
{
    // Looks only at engines already built; resolving one reads the store and is left to the worker
    // below.
    if (std::shared_ptr<AccountSyncEngine> cached = core_->engines.cachedEngine(accountId)) {
        return cached;
    }
    // The set keeps one request per account in flight. If a view asks three times while drawing,
    // the first insert succeeds and posts the work, and the other two calls just return null.
    if (requestedEngines_.insert(accountId).second) {
        const bool posted = storeWork_.post([this, accountId](std::stop_token) {
            resolveEngine(accountId);
            // Asked again on the next request whether or not an engine came of it.
            QMetaObject::invokeMethod(
                this, [this, accountId] { requestedEngines_.erase(accountId); }, Qt::QueuedConnection);
        });
        // When the queue refuses the work, the erase inside it never runs. Without this one the
        // account would stay marked and later calls would never post again.
        if (!posted) {
            requestedEngines_.erase(accountId);
        }
    }
    return nullptr;
}

std::shared_ptr<AccountSyncEngine> MailService::resolveEngine(std::int64_t accountId)
{
    return core_->engines.engine(accountId);
}

bool MailService::managesFolders(std::int64_t accountId)
{
    // Going through engine() means that a call for an account without a built engine also requests
    // one, and a later call can then answer true.
    const std::shared_ptr<AccountSyncEngine> built = engine(accountId);
    return built && built->folderManagement() != nullptr;
}

std::shared_ptr<FolderManaging> MailService::folderManager(std::int64_t accountId)
{
    const std::shared_ptr<AccountSyncEngine> built = resolveEngine(accountId);
    FolderManaging* folders = built ? built->folderManagement() : nullptr;
    // Uses shared_ptr's aliasing constructor: the result points at the folder interface but shares
    // ownership with the engine, so the interface must not be deleted or owned separately.
    return folders ? std::shared_ptr<FolderManaging>(built, folders) : nullptr;
}

std::optional<IMAPAccounts::Settings> MailService::serverSettings(std::int64_t accountId) const
{
    return core_->engines.serverSettings(accountId);
}

void MailService::sync(std::optional<std::int64_t> accountId)
{
    core_->coordinator.trigger(accountId, true);
}

void MailService::kick(std::int64_t accountId)
{
    core_->coordinator.trigger(accountId, false);
}

void MailService::perform(MailAction action, std::int64_t messageId)
{
    // The message is read when the task runs, not when the user acts, and only to learn its
    // account. Each step that fails ends the task, so the coordinator is not woken for an action
    // that was not queued.
    storeWork_.post([this, action = std::move(action), messageId](std::stop_token) {
        std::optional<Message> message;
        try {
            message = MessageStore(core_->store).message(messageId);
        } catch (...) {
            Log::error(logCategory, "Kunde inte läsa meddelandet för en åtgärd: " + code(std::current_exception()));
            return;
        }
        if (!message) {
            return;
        }
        try {
            QueueStore(core_->store).enqueue(action, message->accountId, messageId);
        } catch (...) {
            Log::error(logCategory, "Kunde inte köa åtgärd: " + code(std::current_exception()));
            return;
        }
        // Triggered after the enqueue has returned, so the row is there when the coordinator looks
        // for it.
        core_->coordinator.trigger(message->accountId, false);
    });
}

void MailService::perform(
    MailAction action, std::vector<std::int64_t> messageIds, std::optional<std::int64_t> shownMailbox)
{
    storeWork_.post(
        [this, action = std::move(action), messageIds = std::move(messageIds), shownMailbox](std::stop_token) {
            // Declared outside the try so that the wake-ups below happen only after the write has
            // succeeded. Being a set, it names each account once: ten messages spread over two
            // accounts give two triggers.
            std::set<std::int64_t> accounts;
            try {
                accounts = QueueStore(core_->store).enqueueForMessages(action, messageIds, shownMailbox);
            } catch (...) {
                Log::error(logCategory, "Kunde inte köa åtgärd: " + code(std::current_exception()));
                return;
            }
            for (const std::int64_t accountId : accounts) {
                core_->coordinator.trigger(accountId, false);
            }
        });
}

void MailService::retryFailedSends()
{
    storeWork_.post([this](std::stop_token) {
        forEachFailedAction(
            "Kunde inte försöka igen: ", [](const QueueStore& queue, std::int64_t id) { queue.retryFailed(id); });
        // One trigger after the whole pass, without an account because the retried rows may belong
        // to several. It also runs when nothing had failed.
        core_->coordinator.trigger(std::nullopt, false);
    });
}

void MailService::discardFailedSends()
{
    storeWork_.post([this](std::stop_token) {
        // No trigger follows, unlike in retryFailedSends(): dropping actions gives the coordinator
        // nothing new to carry out.
        forEachFailedAction(
            "Kunde inte slänga åtgärd: ", [](const QueueStore& queue, std::int64_t id) { queue.discardAction(id); });
    });
}

// On the store worker. One action that cannot be changed does not keep the others from it.
void MailService::forEachFailedAction(
    std::string_view failureText, const std::function<void(const QueueStore&, std::int64_t)>& change) const
{
    const QueueStore queue(core_->store);
    std::vector<QueuedAction> actions;
    try {
        // Without an account the list covers the whole queue. If the read throws, the list stays
        // empty and the loop below does nothing.
        actions = queue.queuedActions(std::nullopt);
    } catch (...) {
        Log::error(logCategory, "Kunde inte läsa kön: " + code(std::current_exception()));
    }
    for (const QueuedAction& action : actions) {
        // The state is the only test; what kind of action it is plays no part.
        if (action.state != QueuedAction::State::failed) {
            continue;
        }
        try {
            change(queue, action.id);
        } catch (...) {
            Log::error(logCategory, std::string(failureText) + code(std::current_exception()));
        }
    }
}

void MailService::attachmentData(
    const Attachment& attachment, std::int64_t accountId, QObject* receiver, Done<Bytes> done)
{
    // The attachment is captured by copy, since the caller's reference may be gone when the worker
    // gets to it.
    runEngineWork<Bytes>(receiver, std::move(done), [this, attachment, accountId](std::stop_token stop) {
        // Stored bytes are tried first, so an attachment already saved needs no engine.
        if (std::optional<Bytes> stored = ReaderStore(core_->store).attachmentData(attachment)) {
            return std::move(*stored);
        }
        const std::shared_ptr<AccountSyncEngine> engine = resolveEngine(accountId);
        if (!engine) {
            // Not a sign-in failure: the account simply has no engine to fetch with.
            throw MailServerError::other("no engine");
        }
        return engine->fetchAttachment(attachment, stop);
    });
}

void MailService::fetchBodyIfNeeded(const Message& message, QObject* receiver, Done<std::monostate> done)
{
    runEngineWork<std::monostate>(receiver, std::move(done), [this, message](std::stop_token stop) {
        // A message without an id or with any other body state counts as done. The state is the
        // one in the caller's copy and is not read again here.
        if (message.bodyState != BodyState::none || !message.id) {
            return std::monostate{};
        }
        // A missing engine is not an error here, unlike in attachmentData(): the call succeeds
        // without fetching, so success does not prove that a body was stored.
        if (const std::shared_ptr<AccountSyncEngine> engine = resolveEngine(message.accountId)) {
            engine->fetchBody(*message.id, stop);
        }
        return std::monostate{};
    });
}

void MailService::cancelScheduledSend(std::int64_t accountId, std::string ref, QObject* receiver, Done<bool> done)
{
    runEngineWork<bool>(receiver, std::move(done), [this, accountId, ref = std::move(ref)](std::stop_token stop) {
        const std::shared_ptr<AccountSyncEngine> engine = resolveEngine(accountId);
        // Throwing keeps two answers apart: false comes from an engine that was asked, while an
        // error means that there was none to ask.
        if (!engine) {
            throw MailServerError::other("no engine");
        }
        return engine->cancelScheduledSend(ref, stop);
    });
}

std::string MailService::code(std::exception_ptr error)
{
    return errorCode(error);
}

void MailService::waitForStoreWork()
{
    // Covers the store queue alone: engine work may still be running, and calls posted to the GUI
    // thread may not have been delivered.
    storeWork_.waitUntilIdle();
}

}  // namespace corvane
