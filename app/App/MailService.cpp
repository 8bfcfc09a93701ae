#include "App/MailService.h"

#include "Auth/OAuthError.h"
#include "Automation/AfterSyncAutomation.h"
#include "Platform/Ascii.h"
#include "Platform/Demangle.h"
#include "Platform/Log.h"
#include "Providers/AccountSyncEngine.h"
#include "Providers/Gmail/GmailError.h"
#include "Providers/Graph/GraphError.h"
#include "Providers/IMAP/IMAPCredentials.h"
#include "Providers/MailServerError.h"
#include "Storage/MessageStore.h"
#include "Storage/ReaderStore.h"
#include "Ingestion/Ingestion.h"
#include "Queue/QueueStore.h"
#include "Sync/SystemNetworkStatus.h"

#include <QMetaObject>

#include <limits>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

namespace corvane {

namespace {

constexpr std::string_view logCategory = "sync";

SyncCoordinator::Policy coordinatorPolicy()
{
    return SyncCoordinator::Policy{
        .pollInterval = 60,
        .imapFullInterval = 300,
        .imapInboxFallback = 60,
        .failureBase = 30,
        .failureMax = 900,
    };
}

std::optional<ServerEndpoint> endpoint(const std::string& host, std::int64_t port, ServerSecurity security)
{
    // A port the row cannot mean must not turn into another one.
    if (port < 0 || port > std::numeric_limits<std::uint16_t>::max()) {
        return std::nullopt;
    }
    return ServerEndpoint{.host = host, .port = static_cast<std::uint16_t>(port), .security = security};
}

// "corvane::DatabaseError" -> "DatabaseError".
std::string typeName(const std::type_info& type)
{
    std::string name = demangledName(type).value_or(type.name());
    if (const auto separator = name.rfind("::"); separator != std::string::npos) {
        name.erase(0, separator + 2);
    }
    return name;
}

}  // namespace

MailService::Services MailService::Services::system()
{
    return Services{
        .network = std::make_shared<SystemNetworkStatus>(),
        .buildEngine = ProviderEngines::builder(),
        .secrets = nullptr,
        .clock = std::make_shared<SystemClock>(),
    };
}

MailService::MailService(MailStore store, Services services, QObject* parent)
    : QObject(parent)
    , store_(std::move(store))
    , buildEngine_(std::move(services.buildEngine))
    , keychain_(keychainService, std::move(services.secrets))
    , verifyIMAP_(std::move(services.verifyIMAP))
    , verifySMTP_(std::move(services.verifySMTP))
{
    // Both callbacks run on the coordinator's threads; shutdown() stops those before the service goes.
    coordinator_ = std::make_unique<SyncCoordinator>(
        store_, coordinatorPolicy(), std::move(services.network),
        [this](std::int64_t accountId) { return resolveEngine(accountId); },
        [this](std::int64_t accountId, SyncCoordinator::Status status) {
            QMetaObject::invokeMethod(
                this, [this, accountId, mapped = statusFor(status)] { update(accountId, mapped); },
                Qt::QueuedConnection);
        },
        std::move(services.clock));
}

MailService::~MailService()
{
    shutdown();
}

void MailService::setSyncStatus(std::map<std::int64_t, SyncStatus> statuses)
{
    if (statuses == syncStatus_) {
        return;
    }
    syncStatus_ = std::move(statuses);
    emit syncStatusChanged();
}

MailService::SyncStatus MailService::statusFor(const SyncCoordinator::Status& status) noexcept
{
    switch (status.kind()) {
    case SyncCoordinator::Status::Kind::retrying:
        return SyncStatus::failed;
    case SyncCoordinator::Status::Kind::idle:
        return SyncStatus::idle;
    case SyncCoordinator::Status::Kind::syncing:
        return SyncStatus::syncing;
    case SyncCoordinator::Status::Kind::offline:
        return SyncStatus::offline;
    case SyncCoordinator::Status::Kind::needsAuthentication:
        // The sign-in request reaches the views as the account's stored problem instead.
        return SyncStatus::idle;
    }
    return SyncStatus::idle;
}

void MailService::update(std::int64_t accountId, SyncStatus status)
{
    const auto found = syncStatus_.find(accountId);
    if (found != syncStatus_.end() && found->second == status) {
        return;
    }
    syncStatus_[accountId] = status;
    emit syncStatusChanged();
}

void MailService::start()
{
    storeWork_.post([this](std::stop_token) { coordinator_->start(); });
}

void MailService::setAutomation()
{
    // On the coordinator's threads, with the store alone; true drains the account again.
    coordinator_->setAfterSync(
        [automation = AfterSyncAutomation(store_)](std::int64_t accountId) {
            return automation.run(accountId).queuedActions();
        });
}

void MailService::shutdown()
{
    if (shutDown_.exchange(true)) {
        return;
    }
    storeWork_.finish();
    coordinator_->stop();
    engineWork_.cancel();
    std::lock_guard guard(enginesMutex_);
    engines_.clear();
}

std::shared_ptr<AccountSyncEngine> MailService::engine(std::int64_t accountId)
{
    {
        std::lock_guard guard(enginesMutex_);
        if (const auto found = engines_.find(accountId); found != engines_.end()) {
            return found->second;
        }
    }
    if (requestedEngines_.insert(accountId).second) {
        const bool posted = storeWork_.post([this, accountId](std::stop_token) {
            resolveEngine(accountId);
            // Asked again on the next request whether or not an engine came of it.
            QMetaObject::invokeMethod(
                this, [this, accountId] { requestedEngines_.erase(accountId); }, Qt::QueuedConnection);
        });
        if (!posted) {
            requestedEngines_.erase(accountId);
        }
    }
    return nullptr;
}

std::shared_ptr<AccountSyncEngine> MailService::resolveEngine(std::int64_t accountId)
{
    if (shutDown_) {
        return nullptr;
    }
    {
        std::lock_guard guard(enginesMutex_);
        if (const auto found = engines_.find(accountId); found != engines_.end()) {
            return found->second;
        }
    }

    std::optional<Account> account;
    try {
        account = Ingestion(store_).account(accountId);
    } catch (...) {
        Log::error(logCategory, "Kunde inte läsa kontot för dess motor: " + code(std::current_exception()));
        return nullptr;
    }
    if (!account) {
        return nullptr;
    }
    ProviderEngines::Request request{.account = *account, .store = store_};
    if (account->kind == AccountKind::imap || account->kind == AccountKind::icloud) {
        request.settings = serverSettings(accountId);
        if (!request.settings) {
            return nullptr;
        }
        request.serverSavesSent = Ascii::lowercased(request.settings->smtp.host) == gmailSubmissionHost;
        request.credentials = credentialsFor(*request.settings);
    }
    // Built outside the lock: another thread may build one for the account meanwhile, and the
    // first one cached is the one every caller gets.
    std::shared_ptr<AccountSyncEngine> built = buildEngine_(request);
    if (!built) {
        return nullptr;
    }
    {
        std::lock_guard guard(enginesMutex_);
        const auto [entry, inserted] = engines_.try_emplace(accountId, built);
        if (!inserted) {
            return entry->second;
        }
    }
    QMetaObject::invokeMethod(
        this, [this] { emit enginesChanged(); }, Qt::QueuedConnection);
    return built;
}

std::optional<IMAPAccounts::Settings> MailService::serverSettings(std::int64_t accountId) const
{
    std::optional<Account> account;
    std::optional<ServerConfig> config;
    try {
        const Ingestion ingestion(store_);
        account = ingestion.account(accountId);
        config = ingestion.serverConfig(accountId);
    } catch (...) {
        Log::error(logCategory, "Kunde inte läsa serverinställningarna: " + code(std::current_exception()));
        return std::nullopt;
    }
    if (!account || !config) {
        return std::nullopt;
    }
    const auto imap = endpoint(config->imapHost, config->imapPort, config->imapSecurity);
    const auto smtp = endpoint(config->smtpHost, config->smtpPort, config->smtpSecurity);
    if (!imap || !smtp) {
        Log::error(logCategory, "Kontot " + std::to_string(accountId) + " har ett ogiltigt portnummer");
        return std::nullopt;
    }
    return IMAPAccounts::Settings{
        .email = account->email,
        .displayName = account->displayName,
        .kind = account->kind,
        .imap = *imap,
        .smtp = *smtp,
        .username = config->username,
    };
}

ProviderEngines::Credentials MailService::credentialsFor(const IMAPAccounts::Settings& settings) const
{
    return IMAPCredentials::fromKeychain(
        keychain_, IMAPAccounts::passwordKey(settings.kind, settings.email), settings.username);
}

void MailService::sync(std::optional<std::int64_t> accountId)
{
    coordinator_->trigger(accountId, true);
}

void MailService::kick(std::int64_t accountId)
{
    coordinator_->trigger(accountId, false);
}

void MailService::perform(MailAction action, std::int64_t messageId)
{
    storeWork_.post([this, action = std::move(action), messageId](std::stop_token) {
        std::optional<Message> message;
        try {
            message = MessageStore(store_).message(messageId);
        } catch (...) {
            Log::error(logCategory, "Kunde inte läsa meddelandet för en åtgärd: " + code(std::current_exception()));
            return;
        }
        if (!message) {
            return;
        }
        try {
            QueueStore(store_).enqueue(action, message->accountId, messageId);
        } catch (...) {
            Log::error(logCategory, "Kunde inte köa åtgärd: " + code(std::current_exception()));
            return;
        }
        coordinator_->trigger(message->accountId, false);
    });
}

void MailService::retryFailedSends()
{
    storeWork_.post([this](std::stop_token) {
        forEachFailedAction(
            "Kunde inte försöka igen: ", [](const QueueStore& queue, std::int64_t id) { queue.retryFailed(id); });
        coordinator_->trigger(std::nullopt, false);
    });
}

void MailService::discardFailedSends()
{
    storeWork_.post([this](std::stop_token) {
        forEachFailedAction(
            "Kunde inte slänga åtgärd: ", [](const QueueStore& queue, std::int64_t id) { queue.discardAction(id); });
    });
}

// On the store worker. One action that cannot be changed does not keep the others from it.
void MailService::forEachFailedAction(
    std::string_view failureText, const std::function<void(const QueueStore&, std::int64_t)>& change) const
{
    const QueueStore queue(store_);
    std::vector<QueuedAction> actions;
    try {
        actions = queue.queuedActions(std::nullopt);
    } catch (...) {
        Log::error(logCategory, "Kunde inte läsa kön: " + code(std::current_exception()));
    }
    for (const QueuedAction& action : actions) {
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
    runEngineWork<Bytes>(receiver, std::move(done), [this, attachment, accountId](std::stop_token stop) {
        if (std::optional<Bytes> stored = ReaderStore(store_).attachmentData(attachment)) {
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
        if (message.bodyState != BodyState::none || !message.id) {
            return std::monostate{};
        }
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
        if (!engine) {
            throw MailServerError::other("no engine");
        }
        return engine->cancelScheduledSend(ref, stop);
    });
}

std::string MailService::code(std::exception_ptr error)
{
    if (!error) {
        return "okänt fel";
    }
    try {
        std::rethrow_exception(error);
    } catch (const GmailError& gmail) {
        return gmail.description();
    } catch (const OAuthError& oauth) {
        // what() is "OAuthError.case(values)"; the case and its values are the code.
        std::string text = oauth.what();
        constexpr std::string_view prefix = "OAuthError.";
        if (text.starts_with(prefix)) {
            text.erase(0, prefix.size());
        }
        return text;
    } catch (const GraphError& graph) {
        return graph.description();
    } catch (const MailServerError& server) {
        return std::string(server.logCode());
    } catch (const std::exception& other) {
        return typeName(typeid(other));
    } catch (...) {
        const std::type_info* type = currentExceptionType();
        return type ? typeName(*type) : "okänt fel";
    }
}

void MailService::waitForStoreWork()
{
    storeWork_.waitUntilIdle();
}

}  // namespace corvane
