#pragma once

#include "App/AutomationActions.h"
#include "App/ClockTimer.h"
#include "App/FolderSheet.h"
#include "App/LiveQuery.h"
#include "App/MailService.h"
#include "App/MessageDetail.h"
#include "App/Notice.h"
#include "App/PaletteMode.h"
#include "App/Reader/ReaderContent.h"
#include "App/ShortcutAction.h"
#include "App/SidebarSnapshot.h"
#include "App/SnoozeRequest.h"
#include "App/WorkQueue.h"
#include "CoreModel/AccountProblem.h"
#include "CoreModel/Mailbox.h"
#include "CoreModel/MailboxRole.h"
#include "CoreModel/Message.h"
#include "Platform/Clock.h"
#include "Storage/AccountTree.h"
#include "Storage/AppDatabase.h"
#include "Database/DatabaseOpenError.h"
#include "Storage/MailStore.h"
#include "Storage/MailboxSelection.h"
#include "Storage/MessageSummary.h"
#include "Storage/StorageLocation.h"
#include "Queue/QueueStore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace corvane {

class FolderManaging;
class MessageStore;

// The application's one model, shared by every window: the database state, what the sidebar
// observation keeps current, the user-interface state several views share, and the mail service.
// Views read a field through its getter and hear of a change through its signal. A field whose
// type compares equal signals only when a new value differs from the stored one; the state, the
// queue summary and the mail service signal on every assignment.
//
// Lives on the GUI thread; every member is called there. Its database reads run on the database's
// observation threads and arrive here in commit order. Destroying it (or shutdown()) stops the
// sidebar observation, the notice timer and the mail service before anything is freed.
class AppModel : public QObject {
    Q_OBJECT

public:
    class State {
    public:
        enum class Kind { loading, ready, failed };

        static State loading() { return State(Kind::loading); }
        static State ready(MailStore store);
        // `databaseError` when opening the database failed, nothing for any other failure.
        static State failed(std::optional<DatabaseOpenError> databaseError, QString detail);

        Kind kind() const noexcept { return kind_; }
        // Only while ready.
        const MailStore* store() const noexcept { return store_ ? &*store_ : nullptr; }
        const std::optional<DatabaseOpenError>& databaseError() const noexcept { return databaseError_; }
        // The failing error's description, for diagnosis.
        const QString& detail() const noexcept { return detail_; }

    private:
        explicit State(Kind kind)
            : kind_(kind)
        {
        }

        Kind kind_;
        std::optional<MailStore> store_;
        std::optional<DatabaseOpenError> databaseError_;
        QString detail_;
    };

    using QueueSummary = QueueStore::QueueSummary;
    using Problems = std::map<std::int64_t, AccountProblem>;

    // Where the model finds its data and services; tests give their own.
    struct Environment {
        std::function<StorageLocation()> dataLocation;
        std::function<std::shared_ptr<AppDatabase>(const StorageLocation&)> openDatabase;
        // Nothing when there is no cache folder.
        std::function<std::optional<std::filesystem::path>()> attachmentCache;
        // A user default by key; an invalid value when it is not set.
        std::function<QVariant(const QString& key)> userDefault;
        std::shared_ptr<const Clock> clock;
        MailService::Services services;

        // The user's data and cache folders, the real database, QSettings and the system's services.
        static Environment system();
    };

    // Rows of the message list for a selection, and of a search.
    static constexpr std::int64_t listLimit = 500;
    static constexpr std::int64_t searchLimit = 200;
    // How long a notice shows.
    static constexpr std::chrono::seconds noticeLifetime{5};

    // Opens nothing and starts nothing.
    explicit AppModel(Environment environment = Environment::system(), QObject* parent = nullptr);
    ~AppModel() override;

    // Opens the database and starts the services, the first time only; every later call, also
    // after a failure, returns at once. Never throws: a failure ends in the failed state.
    void start();
    // Stops the sidebar observation, the notice timer and the mail service; the model stays
    // readable. Called by the destructor; calling it again does nothing.
    void shutdown();

    // The observations a view holds while it shows them; nothing unless the state is ready.

    // The rows of the selection, or those of the search when the text is more than white space:
    // in the selected mailbox or favourite when the user default "searchScope" is "mailbox"
    // (decided now), else in every account.
    std::unique_ptr<LiveQuery<std::vector<MessageSummary>>> messageSummaries(
        const std::optional<MailboxSelection>& selection, const QString& search) const;
    // Nothing inside while the message does not exist.
    std::unique_ptr<LiveQuery<std::optional<MessageDetail>>> messageDetail(std::int64_t id) const;
    // The stored problem of each account whose status is error.
    std::unique_ptr<LiveQuery<Problems>> problems() const;

    // The mailboxes of the account that its messages may be moved to: all but the selected one,
    // drafts and the all-mail label.
    std::vector<Mailbox> moveTargets(std::int64_t accountId) const;

    // Folder management (AppModelFolders.cpp). Nothing here waits: store reads and writes and the
    // engines' folder operations run on the model's folder worker, and a failure ends up in
    // folderError.

    // Every favourite mailbox, trees in order, each tree's mailboxes in stored order.
    std::vector<Mailbox> favorites() const;
    // The loaded account with that id.
    std::optional<Account> account(std::int64_t id) const;
    // Flips the stored favourite mark of the mailbox as given; a store error is ignored.
    void toggleFavorite(const Mailbox& mailbox);
    // The account a new top-level folder goes to: that of the selected mailbox, else the first.
    std::optional<std::int64_t> folderAccountId() const;
    // The mailboxes the folder may move under, in stored order; the top level is not among them.
    std::vector<Mailbox> folderParents(const Mailbox& folder) const;
    bool canCreateSubfolder(const Mailbox& mailbox) const;
    // Whether rename, move and delete apply.
    bool canManage(const Mailbox& mailbox) const;
    // Names go on as typed; the engine's folder rules clean and check them.
    void createFolder(std::int64_t accountId, const QString& name, const std::optional<Mailbox>& parent);
    void renameFolder(const Mailbox& folder, const QString& name);
    // No parent: the top level.
    void moveFolder(const Mailbox& folder, const std::optional<Mailbox>& parent);
    // Deletes an empty folder at once (unless "confirmEmptyFolderDelete"), else asks through
    // pendingFolderDeletion. Silent for a folder the user may not manage or a store error.
    void requestDeleteFolder(const Mailbox& folder);
    void deleteFolder(const Mailbox& folder);
    // Dropped texts tried in order; true when one was taken. No target: the account's top level.
    bool handleDrop(const QStringList& texts, const std::optional<Mailbox>& target, std::int64_t accountId);
    // The localised text of a failed folder operation.
    static QString folderMessage(std::exception_ptr error);

    const std::optional<FolderSheet>& folderSheet() const noexcept { return folderSheet_; }
    const std::optional<FolderDeletion>& pendingFolderDeletion() const noexcept { return pendingFolderDeletion_; }
    void setFolderSheet(std::optional<FolderSheet> sheet);
    void setPendingFolderDeletion(std::optional<FolderDeletion> deletion);
    // Blocks until the folder work queued before the call has finished. For tests.
    void waitForFolderWork();

    // Actions on messages (AppModelMessages.cpp). Each change goes through the mail service's
    // queue; the list and the sidebar learn of it through their observations. The reads are
    // short ones on the store's reader: a few ids the user acted on.

    // The selected ids in list order; those not in the list last, smallest first.
    std::vector<std::int64_t> selectedInOrder() const;
    // The stored messages of the ids, in the given order; ids that cannot be loaded are left
    // out. Empty unless the state is ready.
    std::vector<Message> messages(const std::vector<std::int64_t>& ids) const;
    // Nothing: toggle. A toggle marks all read (flagged) unless every message already is. Only
    // messages whose flag differs from the target get an action; before the mail service
    // exists the store is written directly. The selection stays.
    void setSeen(const std::vector<std::int64_t>& ids, std::optional<bool> seen);
    void setFlagged(const std::vector<std::int64_t>& ids, std::optional<bool> flagged);
    // Queue one action per id, in the order given, and select what "afterMoveSelection" names.
    // Nothing without the mail service.
    void archive(const std::vector<std::int64_t>& ids);
    void trash(const std::vector<std::int64_t>& ids);
    // Moves the messages of the target's account (others are skipped) and returns how many were
    // queued; 0 without the mail service or for a mailbox no account tree holds. Moving into
    // the mailbox in view leaves the selection alone.
    int move(const std::vector<std::int64_t>& ids, std::int64_t mailboxId);
    // The message to select once the ids leave the list, by "afterMoveSelection"; changes nothing.
    std::optional<std::int64_t> selectionAfterRemoving(const std::set<std::int64_t>& removed) const;
    // Selects the message `step` rows from the lowest selected one, clamped to the list; with
    // no visible selection the first row (step 1 or more) or the last.
    void selectAdjacent(int step);
    // The account of the mailbox in view, or else of the one selected message.
    std::optional<std::int64_t> viewedAccountId() const;
    // The mailbox of the role in the viewed (or else the first) account; the inbox with no
    // viewed account is the unified inbox.
    void goTo(MailboxRole role);

    // Rules on demand and the screener's decisions (AutomationActions).
    AutomationActions& automation() noexcept { return *automation_; }

    // The command set (AppModelCommands.cpp): whether a command can run now, and running it.
    // A command whose preconditions do not hold does nothing.
    bool canPerform(ShortcutAction action) const;
    void perform(ShortcutAction action);

    // Shows a notice (text already localised), replacing the one showing; it clears itself after
    // noticeLifetime unless a newer one replaced it.
    void show(const QString& text, Notice::Style style);

    const State& state() const noexcept { return state_; }
    // The user default by key, from the model's environment; an invalid value when it is not set.
    QVariant userDefault(const QString& key) const { return environment_.userDefault(key); }
    // The model's clock: what "now" is for everything it shows.
    const std::shared_ptr<const Clock>& clock() const noexcept { return environment_.clock; }
    const std::vector<AccountTree>& accountTrees() const noexcept { return accountTrees_; }
    std::int64_t unifiedUnreadCount() const noexcept { return unifiedUnreadCount_; }
    const QueueSummary& queueSummary() const noexcept { return queueSummary_; }
    const std::optional<MailboxSelection>& selection() const noexcept { return selection_; }
    const std::set<std::int64_t>& selectedMessageIds() const noexcept { return selectedMessageIds_; }
    const QString& searchText() const noexcept { return searchText_; }
    bool isPreparingPrint() const noexcept { return isPreparingPrint_; }
    // Nothing until start-up has opened the database.
    MailService* mail() const noexcept { return mail_; }
    // The reader's body, remote-content permission, inline parts and attachment copies.
    ReaderContent& reader() const noexcept { return *reader_; }
    const std::optional<std::filesystem::path>& dataDirectory() const noexcept { return dataDirectory_; }
    std::optional<std::int64_t> openTemplatePickerForDraft() const noexcept { return openTemplatePickerForDraft_; }
    bool contactShowsAttachments() const noexcept { return contactShowsAttachments_; }
    std::int64_t openDraftCount() const noexcept { return openDraftCount_; }
    const std::vector<std::int64_t>& visibleMessageIds() const noexcept { return visibleMessageIds_; }
    const std::optional<QString>& folderError() const noexcept { return folderError_; }
    bool folderBusy() const noexcept { return folderBusy_; }
    bool focusSearch() const noexcept { return focusSearch_; }
    std::int64_t snoozedCount() const noexcept { return snoozedCount_; }
    std::int64_t flaggedCount() const noexcept { return flaggedCount_; }
    std::int64_t scheduledCount() const noexcept { return scheduledCount_; }
    std::int64_t screenerPendingCount() const noexcept { return screenerPendingCount_; }
    bool screenerInUse() const noexcept { return screenerInUse_; }
    const std::optional<Notice>& notice() const noexcept { return notice_; }
    // The open command palette's mode; nothing while it is closed.
    std::optional<PaletteMode> palette() const noexcept { return palette_; }
    const std::optional<SnoozeRequest>& snoozePicker() const noexcept { return snoozePicker_; }

    void setSelection(std::optional<MailboxSelection> selection);
    void setSelectedMessageIds(std::set<std::int64_t> ids);
    // Selects just that message, or nothing.
    void setSelectedMessageId(std::optional<std::int64_t> id);
    void setSearchText(QString text);
    void setPreparingPrint(bool preparing);
    void setOpenTemplatePickerForDraft(std::optional<std::int64_t> draftId);
    void setContactShowsAttachments(bool shows);
    void setOpenDraftCount(std::int64_t count);
    void setVisibleMessageIds(std::vector<std::int64_t> ids);
    void setFolderError(std::optional<QString> error);
    void setFolderBusy(bool busy);
    void setFocusSearch(bool focus);
    void setScreenerInUse(bool inUse);
    void setNotice(std::optional<Notice> notice);
    void setPalette(std::optional<PaletteMode> mode);
    void setSnoozePicker(std::optional<SnoozeRequest> request);

signals:
    void stateChanged();
    void accountTreesChanged();
    void unifiedUnreadCountChanged();
    void queueSummaryChanged();
    void selectionChanged();
    void selectedMessageIdsChanged();
    void searchTextChanged();
    void preparingPrintChanged();
    void mailChanged();
    void dataDirectoryChanged();
    void openTemplatePickerForDraftChanged();
    void contactShowsAttachmentsChanged();
    void openDraftCountChanged();
    void visibleMessageIdsChanged();
    void folderErrorChanged();
    void folderBusyChanged();
    void focusSearchChanged();
    void snoozedCountChanged();
    void flaggedCountChanged();
    void scheduledCountChanged();
    void screenerPendingCountChanged();
    void screenerInUseChanged();
    void noticeChanged();
    void folderSheetChanged();
    void pendingFolderDeletionChanged();
    void paletteChanged();
    void snoozePickerChanged();

private:
    // A read or flag change: the message's field, the queued action, the store's direct write
    // (before the mail service exists) and the log text of a failed one.
    struct MessageFlag {
        bool Message::*field;
        MailAction (*action)(bool);
        void (MessageStore::*store)(std::int64_t, bool) const;
        std::string failure;
    };
    void setMessageFlag(const std::vector<std::int64_t>& ids, std::optional<bool> value, const MessageFlag& flag);
    void setState(State state);
    // What the reader's feature object reads from the model.
    ReaderContent::Sources readerSources();
    void observeSidebar(const MailStore& store);
    void sidebarChanged();
    void apply(const SidebarSnapshot& snapshot);
    // The store of the ready state; nothing otherwise.
    const MailStore* readyStore() const noexcept { return state_.store(); }
    // The mailbox of the account trees with that id.
    std::optional<Mailbox> loadedMailbox(std::int64_t id) const;
    // archive() and trash(): the selection moves on before the actions are queued.
    void remove(const std::vector<std::int64_t>& ids, bool toTrash);
    // The `from` of a placement for each id: the selected mailbox for a message linked to it,
    // nothing for any other (a search over every account lists messages of other mailboxes).
    std::vector<std::optional<std::int64_t>> sourcesOf(const std::vector<std::int64_t>& ids) const;
    // Runs the operation on the account's folder-managing engine on the folder worker.
    void runFolder(std::int64_t accountId, std::function<void(FolderManaging&)> operation);

    Environment environment_;

    State state_ = State::loading();
    std::vector<AccountTree> accountTrees_;
    std::int64_t unifiedUnreadCount_ = 0;
    QueueSummary queueSummary_;
    std::optional<MailboxSelection> selection_ = MailboxSelection::unifiedInbox();
    std::set<std::int64_t> selectedMessageIds_;
    QString searchText_;
    bool isPreparingPrint_ = false;
    // A child of the model; shut down before the model goes.
    MailService* mail_ = nullptr;
    // A child of the model, made with it.
    ReaderContent* reader_;
    bool started_ = false;
    std::optional<std::filesystem::path> dataDirectory_;
    std::optional<std::int64_t> openTemplatePickerForDraft_;
    bool contactShowsAttachments_ = false;
    std::int64_t openDraftCount_ = 0;
    std::vector<std::int64_t> visibleMessageIds_;
    std::optional<QString> folderError_;
    bool folderBusy_ = false;
    bool focusSearch_ = false;
    std::int64_t snoozedCount_ = 0;
    std::int64_t flaggedCount_ = 0;
    std::int64_t scheduledCount_ = 0;
    std::int64_t screenerPendingCount_ = 0;
    bool screenerInUse_ = false;
    std::optional<Notice> notice_;
    std::optional<FolderSheet> folderSheet_;
    std::optional<FolderDeletion> pendingFolderDeletion_;
    std::optional<PaletteMode> palette_;
    std::optional<SnoozeRequest> snoozePicker_;

    // The store once opened; a failed sidebar read turns the state to failed, and its next good
    // read makes it ready with this store again.
    std::optional<MailStore> store_;
    std::unique_ptr<LiveQuery<SidebarSnapshot>> sidebar_;
    ClockTimer noticeTimer_;
    // Folder operations block on servers and the store, so they leave the GUI thread; one at a
    // time keeps them in the order the user gave them.
    WorkQueue folderWork_{"mappkön", 1};
    // A child of the model, made with it.
    AutomationActions* automation_ = nullptr;
};

}  // namespace corvane
