#pragma once

#include "App/DatabaseFailure.h"
#include "App/WorkQueue.h"
#include "Platform/Clock.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <filesystem>
#include <memory>
#include <optional>

namespace corvane {

class DatabaseOpenError;
class MailService;
class MailStore;
struct AppEnvironment;

// What every feature object of the application model works with: the clock and the user
// defaults of its environment and, once start() has opened the database, the state with the
// store and the mail service. Feature objects take it by reference in their constructor and
// follow stateChanged() and mailChanged(); none of them opens, closes or replaces what it holds.
//
// Lives on the GUI thread; every member is called there. start() opens, migrates and backs up the
// database on a worker of its own, so the windows show the loading state meanwhile; the result
// is applied on the GUI thread. Destroying it (or shutdown()) waits for an open under way and
// stops the mail service.
class AppContext : public QObject {
    Q_OBJECT

public:
    class State {
    public:
        enum class Kind { loading, ready, failed };

        static State loading() { return State(Kind::loading); }
        static State ready(std::shared_ptr<const MailStore> store);
        // `databaseError` when opening the database failed so, nothing for any other failure.
        static State failed(DatabaseFailure failure, std::shared_ptr<const DatabaseOpenError> databaseError = nullptr);

        Kind kind() const noexcept { return kind_; }
        // Only while ready.
        const MailStore* store() const noexcept { return store_.get(); }
        // Only while failed to open; nothing for any other failure.
        const DatabaseOpenError* databaseError() const noexcept { return databaseError_.get(); }
        // Why it failed, as the database error view explains it; reason other for a failed read.
        const DatabaseFailure& failure() const noexcept { return failure_; }
        // The failing error's description, for diagnosis.
        QString detail() const { return QString::fromStdString(failure_.details); }

    private:
        explicit State(Kind kind)
            : kind_(kind)
        {
        }

        Kind kind_;
        std::shared_ptr<const MailStore> store_;
        std::shared_ptr<const DatabaseOpenError> databaseError_;
        DatabaseFailure failure_;
    };

    explicit AppContext(AppEnvironment environment, QObject* parent = nullptr);
    ~AppContext() override;

    // Starts opening the database the first time only; every later call, also after a failure,
    // returns at once. Never throws: a failure ends in the failed state.
    void start();
    // Waits for an open under way, then stops the mail service; calling it again does nothing.
    void shutdown();
    // Blocks until the open started by start() has run on its worker; its result still reaches
    // the state through the GUI thread's event loop. For tests.
    void waitForOpen();

    const State& state() const noexcept { return state_; }
    // The store once opened, also while a later read failure holds the state failed.
    const MailStore* store() const noexcept { return store_.get(); }
    // Nothing until the database is open.
    MailService* mail() const noexcept { return mail_; }
    const std::optional<std::filesystem::path>& dataDirectory() const noexcept { return dataDirectory_; }
    // What "now" is for everything the model shows.
    const std::shared_ptr<const Clock>& clock() const noexcept { return clock_; }
    // The user default by key; an invalid value when it is not set.
    QVariant userDefault(const QString& key) const;
    // Stores the user default and tells userDefaultChanged.
    void setUserDefault(const QString& key, const QVariant& value);
    // Everything the model was built with, for feature objects that need more than the above.
    const AppEnvironment& environment() const noexcept { return *environment_; }

    // A read over the whole store (the sidebar's) failed: a ready state turns failed. A later good
    // read calls storeReadable(), which makes it ready again with the same store.
    void storeFailed(QString detail);
    void storeReadable();

signals:
    void stateChanged();
    void mailChanged();
    void dataDirectoryChanged();
    void userDefaultChanged(const QString& key);

private:
    struct Opened;
    void finishOpening(std::shared_ptr<Opened> opened);
    void setState(State state);

    std::unique_ptr<const AppEnvironment> environment_;
    std::shared_ptr<const Clock> clock_;
    State state_ = State::loading();
    bool started_ = false;
    bool shutDown_ = false;
    std::shared_ptr<const MailStore> store_;
    // A child of the context; shut down before it goes.
    MailService* mail_ = nullptr;
    std::optional<std::filesystem::path> dataDirectory_;
    // Declared last: joined before the fields above go.
    WorkQueue opening_{"databasöppningen", 1};
};

}  // namespace corvane
