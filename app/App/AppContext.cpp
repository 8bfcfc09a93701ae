/*
 * Opens the database on a worker and applies the outcome on the GUI thread. start() posts the job,
 * which fills an Opened and queues finishOpening(); that either sets the failed state or keeps the
 * store, reports ready and then creates and starts the mail service. Afterwards storeFailed() and
 * storeReadable() only switch the state, while store_ and mail_ stay as they are. shutdown() can
 * come at any point, so finishOpening() checks its flag before doing anything.
 */
#include "App/AppContext.h"

#include "App/AppEnvironment.h"
#include "App/AttachmentCache.h"
#include "App/MailService.h"
#include "Compose/DraftStore.h"
#include "Database/DatabaseOpenError.h"
#include "Platform/Log.h"
#include "Storage/AppDatabase.h"
#include "Storage/MailStore.h"

#include <QMetaObject>

#include <exception>
#include <string>
#include <utility>

namespace corvane {

// What the worker hands back: the store, or why there is none.
struct AppContext::Opened {
    // Null means the open failed; finishOpening() decides on this field alone.
    std::shared_ptr<const MailStore> store;
    std::optional<std::filesystem::path> dataDirectory;
    std::shared_ptr<const DatabaseOpenError> databaseError;
    // Read only when there is no store.
    DatabaseFailure failure;
};

AppContext::State AppContext::State::ready(std::shared_ptr<const MailStore> store)
{
    State state(Kind::ready);
    state.store_ = std::move(store);
    return state;
}

AppContext::State AppContext::State::failed(
    DatabaseFailure failure, std::shared_ptr<const DatabaseOpenError> databaseError)
{
    State state(Kind::failed);
    state.failure_ = std::move(failure);
    state.databaseError_ = std::move(databaseError);
    return state;
}

// environment_ is declared before clock_, so the clock can be read from the stored environment
// once the parameter has been moved into it.
AppContext::AppContext(AppEnvironment environment, QObject* parent)
    : QObject(parent)
    , environment_(std::make_unique<const AppEnvironment>(std::move(environment)))
    , clock_(environment_->clock)
{
}

AppContext::~AppContext()
{
    // The mail service is a QObject child, deleted by the base destructor after the fields here
    // are gone, so it has to be stopped now, while the store it was given still exists.
    shutdown();
}

QVariant AppContext::userDefault(const QString& key) const
{
    // An environment without user defaults (some tests) has none set.
    return environment_->userDefault ? environment_->userDefault(key) : QVariant();
}

void AppContext::setUserDefault(const QString& key, const QVariant& value)
{
    if (environment_->setUserDefault) {
        environment_->setUserDefault(key, value);
    }
    // Emitted even when the value is unchanged or the environment has no setter, so a slot should
    // not take it as proof that something was stored.
    emit userDefaultChanged(key);
}

void AppContext::start()
{
    if (started_) {
        return;
    }
    started_ = true;
    // The environment outlives the worker: the destructor joins it first.
    const AppEnvironment& environment = *environment_;
    opening_.post([this, &environment](std::stop_token) {
        auto opened = std::make_shared<Opened>();
        // Quarantined copies of the last run go before anything can open a new one.
        if (const std::optional<std::filesystem::path> cache = environment.attachmentCache()) {
            AttachmentCache::clear(*cache);
        }
        try {
            const StorageLocation location = environment.dataLocation();
            std::shared_ptr<AppDatabase> database = environment.openDatabase(location);
            opened->store = std::make_shared<const MailStore>(
                std::move(database), BlobStore(location.blobsDirectory()), environment.clock);
            // Before any draft can be made, whose folder exists before its row.
            DraftStore(*opened->store).removeUnownedDraftFolders();
        } catch (...) {
            opened->failure = DatabaseFailure::from(std::current_exception());
            Log::error("app", "Databasen kunde inte öppnas: " + opened->failure.details);
            // Rethrows the same exception to see whether it has the type the state keeps
            // separately. The empty handler stops every other type from leaving the worker.
            try {
                throw;
            } catch (const DatabaseOpenError& error) {
                opened->databaseError = std::make_shared<const DatabaseOpenError>(error);
            } catch (...) {
            }
        }
        if (opened->store) {
            try {
                // The folder is asked for again in a try of its own, so a failure here costs only
                // the directory and not the opened store.
                opened->dataDirectory = environment.dataLocation().directory;
            } catch (...) {
                Log::warning("app", "Datamappen kunde inte hittas igen: " + Log::describe(std::current_exception()));
            }
        }
        // Queued, so that finishOpening() runs on the context's thread and not on the worker. Qt
        // drops the call if the context is destroyed before it is delivered.
        QMetaObject::invokeMethod(
            this, [this, opened] { finishOpening(opened); }, Qt::QueuedConnection);
    });
}

void AppContext::finishOpening(std::shared_ptr<Opened> opened)
{
    // A model shut down while the database opened starts nothing.
    if (shutDown_) {
        return;
    }
    if (!opened->store) {
        setState(State::failed(opened->failure, opened->databaseError));
        return;
    }
    // Set before the state, so a slot of stateChanged() already finds store(). The service does
    // not exist yet at that point; mailChanged() announces it.
    store_ = opened->store;
    setState(State::ready(store_));
    if (opened->dataDirectory != dataDirectory_) {
        dataDirectory_ = opened->dataDirectory;
        emit dataDirectoryChanged();
    }
    mail_ = new MailService(*store_, environment_->services, this);
    emit mailChanged();
    // The model's wake loop has started on mailChanged; now the after-sync hook and the coordinator.
    mail_->setAutomation();
    mail_->start();
}

void AppContext::shutdown()
{
    // Set before the wait: the worker may still queue its result meanwhile, and finishOpening()
    // must then find the flag and create no service.
    shutDown_ = true;
    opening_.finish();
    if (mail_) {
        mail_->shutdown();
    }
}

void AppContext::waitForOpen()
{
    opening_.waitUntilIdle();
}

void AppContext::storeFailed(QString detail)
{
    // Ignored unless ready, so a failed read cannot replace the reason and error kept from a
    // failed open.
    if (state_.kind() == State::Kind::ready) {
        setState(
            State::failed(DatabaseFailure{.reason = DatabaseFailure::Reason::other, .details = detail.toStdString()}));
    }
}

void AppContext::storeReadable()
{
    // store_ tells the two failures apart: it is set after a failed read but null after a failed
    // open, which therefore cannot turn ready here.
    if (state_.kind() == State::Kind::failed && store_) {
        setState(State::ready(store_));
    }
}

void AppContext::setState(State state)
{
    // Replaced as a whole before the signal, so slots never see a new kind with the old store or
    // failure.
    state_ = std::move(state);
    emit stateChanged();
}

}  // namespace corvane
