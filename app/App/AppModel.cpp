#include "App/AppModel.h"

#include "App/AttachmentCache.h"
#include "CoreModel/AccountStatus.h"
#include "CoreModel/MailboxRole.h"
#include "Platform/Log.h"
#include "Storage/MessageListStore.h"
#include "Storage/MessageStore.h"
#include "Database/RecordMapping.h"
#include "Storage/Records.h"
#include "Storage/SearchQuery.h"
#include "Storage/SearchStore.h"
#include "Ingestion/Ingestion.h"

#include <QSettings>
#include <QUuid>

#include <exception>
#include <string>
#include <utility>

namespace corvane {

namespace {

// The assignment rule of the model's fields: true, after storing it, when the value changed.
template <class Value>
bool assign(Value& field, Value value)
{
    if (field == value) {
        return false;
    }
    field = std::move(value);
    return true;
}

bool selects(const std::optional<MailboxSelection>& selection, MailboxSelection::Kind kind)
{
    return selection && selection->kind() == kind;
}

// The mailbox id of a mailbox or favourite selection; nothing for every other selection.
std::optional<std::int64_t> selectedMailboxId(const std::optional<MailboxSelection>& selection)
{
    return selection ? selection->mailboxId() : std::nullopt;
}

}  // namespace

AppModel::State AppModel::State::ready(MailStore store)
{
    State state(Kind::ready);
    state.store_ = std::move(store);
    return state;
}

AppModel::State AppModel::State::failed(std::optional<DatabaseOpenError> databaseError, QString detail)
{
    State state(Kind::failed);
    state.databaseError_ = std::move(databaseError);
    state.detail_ = std::move(detail);
    return state;
}

AppModel::Environment AppModel::Environment::system()
{
    auto clock = std::make_shared<SystemClock>();
    MailService::Services services = MailService::Services::system();
    services.clock = clock;
    return Environment{
        .dataLocation = &StorageLocation::applicationSupport,
        .openDatabase = [](const StorageLocation& location) { return AppDatabase::open(location); },
        .attachmentCache = &AttachmentCache::directory,
        .userDefault = [](const QString& key) { return QSettings().value(key); },
        .clock = clock,
        .services = std::move(services),
    };
}

AppModel::AppModel(Environment environment, QObject* parent)
    : QObject(parent)
    , environment_(std::move(environment))
    , reader_(new ReaderContent(readerSources(), this))
    , noticeTimer_(environment_.clock)
    , automation_(new AutomationActions(*this, environment_.clock, this))
{
}

ReaderContent::Sources AppModel::readerSources()
{
    return {
        .store = [this] { return readyStore() ? std::optional(*readyStore()) : std::nullopt; },
        .mail = [this] { return mail_; },
        .attachmentCache = environment_.attachmentCache,
    };
}

AppModel::~AppModel()
{
    shutdown();
}

void AppModel::start()
{
    if (started_) {
        return;
    }
    started_ = true;

    // Quarantined copies of the last run go before anything can open a new one.
    if (const std::optional<std::filesystem::path> cache = environment_.attachmentCache()) {
        AttachmentCache::clear(*cache);
    }

    StorageLocation location;
    std::shared_ptr<AppDatabase> database;
    try {
        location = environment_.dataLocation();
        database = environment_.openDatabase(location);
    } catch (const DatabaseOpenError& error) {
        Log::error("app", std::string("Databasen kunde inte öppnas: ") + error.what());
        setState(State::failed(error, QString::fromStdString(error.what())));
        return;
    } catch (...) {
        const std::string detail = Log::describe(std::current_exception());
        Log::error("app", "Databasen kunde inte öppnas: " + detail);
        setState(State::failed(std::nullopt, QString::fromStdString(detail)));
        return;
    }

    MailStore store(std::move(database), BlobStore(location.blobsDirectory()), environment_.clock);
    store_ = store;
    setState(State::ready(store));

    std::optional<std::filesystem::path> dataDirectory;
    try {
        dataDirectory = environment_.dataLocation().directory;
    } catch (...) {
        Log::warning("app", "Datamappen kunde inte hittas igen: " + Log::describe(std::current_exception()));
    }
    if (assign(dataDirectory_, std::move(dataDirectory))) {
        emit dataDirectoryChanged();
    }

    mail_ = new MailService(store, environment_.services, this);
    emit mailChanged();

    observeSidebar(store);
    reader_->start();
    // The snooze and follow-up wake loop starts here once follow-ups and snoozes are there.
    mail_->setAutomation();
    mail_->start();
}

void AppModel::shutdown()
{
    reader_->shutdown();
    sidebar_.reset();
    noticeTimer_.cancel();
    // Before the service, whose engines the folder work uses.
    folderWork_.cancel();
    automation_->shutdown();
    if (mail_) {
        mail_->shutdown();
    }
}

void AppModel::setState(State state)
{
    state_ = std::move(state);
    emit stateChanged();
}

void AppModel::observeSidebar(const MailStore& store)
{
    sidebar_ = std::make_unique<LiveQuery<SidebarSnapshot>>(
        store.database(), [](Connection& db) { return SidebarSnapshot::read(db); }, environment_.clock, "sidopanelen");
    connect(sidebar_.get(), &Observation::changed, this, &AppModel::sidebarChanged);
}

void AppModel::sidebarChanged()
{
    switch (sidebar_->phase()) {
    case Observation::Phase::loading:
        return;
    case Observation::Phase::failed:
        // The trees and counts keep their last values; the observation tries again.
        if (state_.kind() == State::Kind::ready) {
            setState(State::failed(std::nullopt, sidebar_->failure()));
        }
        return;
    case Observation::Phase::ready:
        // Only the sidebar turns a started model's state to failed, so a good read mends it.
        if (state_.kind() == State::Kind::failed && store_) {
            setState(State::ready(*store_));
        }
        apply(*sidebar_->value());
        return;
    }
}

void AppModel::apply(const SidebarSnapshot& snapshot)
{
    if (assign(flaggedCount_, snapshot.flaggedCount)) {
        emit flaggedCountChanged();
    }
    if (assign(screenerPendingCount_, snapshot.screenerPendingCount)) {
        emit screenerPendingCountChanged();
    }
    setScreenerInUse(snapshot.screenerInUse);
    if (!snapshot.screenerInUse && selects(selection_, MailboxSelection::Kind::screener)) {
        setSelection(MailboxSelection::unifiedInbox());
    }
    if (assign(accountTrees_, snapshot.accountTrees)) {
        emit accountTreesChanged();
    }
    if (assign(unifiedUnreadCount_, snapshot.unifiedUnreadCount)) {
        emit unifiedUnreadCountChanged();
    }
    // Observers of the queue hear of every run, also one that changed nothing.
    queueSummary_ = snapshot.queueSummary;
    emit queueSummaryChanged();
    if (assign(snoozedCount_, snapshot.snoozedCount)) {
        emit snoozedCountChanged();
    }
    if (assign(scheduledCount_, snapshot.scheduledCount)) {
        emit scheduledCountChanged();
    }
    // A selected mailbox or favourite that is gone (deleted, or its account removed) gives way
    // to the unified inbox; every other selection stays, a contact's too.
    if (const std::optional<std::int64_t> mailboxId = selectedMailboxId(selection_)) {
        bool found = false;
        for (const AccountTree& tree : accountTrees_) {
            for (const Mailbox& mailbox : tree.mailboxes) {
                found = found || mailbox.id == mailboxId;
            }
        }
        if (!found) {
            setSelection(MailboxSelection::unifiedInbox());
        }
    }
}

std::unique_ptr<LiveQuery<std::vector<MessageSummary>>> AppModel::messageSummaries(
    const std::optional<MailboxSelection>& selection, const QString& search) const
{
    const MailStore* store = readyStore();
    if (!store) {
        return nullptr;
    }
    using Query = LiveQuery<std::vector<MessageSummary>>;
    const std::string text = search.trimmed().toStdString();
    const std::shared_ptr<const Clock> clock = environment_.clock;

    if (!text.empty()) {
        SearchStore::SearchScope scope = SearchStore::SearchScope::allAccounts();
        if (environment_.userDefault(QStringLiteral("searchScope")).toString() == QStringLiteral("mailbox")) {
            if (const std::optional<std::int64_t> mailboxId = selectedMailboxId(selection)) {
                scope = SearchStore::SearchScope::mailbox(*mailboxId);
            }
        }
        // Parsed at each read, so dates follow the time zone of the moment.
        return std::make_unique<Query>(
            store->database(),
            [text, scope, clock](Connection& db) {
                return SearchStore::search(db, SearchQuery::parse(text), scope, searchLimit, clock->now());
            },
            clock, "sökningen");
    }
    if (!selection) {
        return Query::fixed({}, clock, "meddelandelistan");
    }
    return std::make_unique<Query>(
        store->database(),
        [selection = *selection, clock](
            Connection& db) { return MessageListStore::messageSummaries(db, selection, listLimit, clock->now()); },
        clock, "meddelandelistan");
}

std::unique_ptr<LiveQuery<std::optional<MessageDetail>>> AppModel::messageDetail(std::int64_t id) const
{
    const MailStore* store = readyStore();
    if (!store) {
        return nullptr;
    }
    return std::make_unique<LiveQuery<std::optional<MessageDetail>>>(
        store->database(),
        [id](Connection& db) -> std::optional<MessageDetail> {
            std::optional<Message> message = MessageStore::message(db, id);
            if (!message) {
                return std::nullopt;
            }
            const std::optional<Account> account = fetchByKey<Account>(db, message->accountId);
            return MessageDetail{
                .message = std::move(*message),
                .accountColor = account ? account->color : "indigo",
                .accountKind = account ? account->kind : AccountKind::imap,
            };
        },
        environment_.clock, "meddelandet");
}

std::unique_ptr<LiveQuery<AppModel::Problems>> AppModel::problems() const
{
    const MailStore* store = readyStore();
    if (!store) {
        return nullptr;
    }
    return std::make_unique<LiveQuery<Problems>>(
        store->database(),
        [](Connection& db) {
            Problems problems;
            // Accounts in another status are never looked up, whatever rows they left behind.
            const std::vector<Account> accounts = fetchAll<Account>(
                db, "SELECT * FROM account WHERE status = ?", std::string(toString(AccountStatus::error)));
            for (const Account& account : accounts) {
                if (!account.id) {
                    continue;
                }
                if (const std::optional<AccountProblem> problem = Ingestion::problem(db, *account.id)) {
                    problems.emplace(*account.id, *problem);
                }
            }
            return problems;
        },
        environment_.clock, "kontoproblemen");
}

std::vector<Mailbox> AppModel::moveTargets(std::int64_t accountId) const
{
    for (const AccountTree& tree : accountTrees_) {
        if (tree.account.id != accountId) {
            continue;
        }
        const std::optional<std::int64_t> excluded = selectedMailboxId(selection_);
        std::vector<Mailbox> targets;
        for (const Mailbox& mailbox : tree.mailboxes) {
            if ((excluded && mailbox.id == excluded) || mailbox.role == MailboxRole::drafts
                || mailbox.remoteId == "ALL") {
                continue;
            }
            targets.push_back(mailbox);
        }
        return targets;
    }
    return {};
}

void AppModel::show(const QString& text, Notice::Style style)
{
    Notice notice{.id = QUuid::createUuid().toString(QUuid::WithoutBraces), .text = text, .style = style};
    const QString id = notice.id;
    setNotice(std::move(notice));
    // Only this notice is cleared: a newer one restarts the timer, and one cleared by another
    // writer stays cleared.
    noticeTimer_.start(
        Clock::after(environment_.clock->now(), std::chrono::duration<double>(noticeLifetime).count()), [this, id] {
            if (notice_ && notice_->id == id) {
                setNotice(std::nullopt);
            }
        });
}

void AppModel::setSelection(std::optional<MailboxSelection> selection)
{
    if (assign(selection_, std::move(selection))) {
        emit selectionChanged();
    }
}

void AppModel::setSelectedMessageIds(std::set<std::int64_t> ids)
{
    if (assign(selectedMessageIds_, std::move(ids))) {
        emit selectedMessageIdsChanged();
    }
}

void AppModel::setSelectedMessageId(std::optional<std::int64_t> id)
{
    setSelectedMessageIds(id ? std::set<std::int64_t>{*id} : std::set<std::int64_t>{});
}

void AppModel::setSearchText(QString text)
{
    if (assign(searchText_, std::move(text))) {
        emit searchTextChanged();
    }
}

void AppModel::setPreparingPrint(bool preparing)
{
    if (assign(isPreparingPrint_, preparing)) {
        emit preparingPrintChanged();
    }
}

void AppModel::setOpenTemplatePickerForDraft(std::optional<std::int64_t> draftId)
{
    if (assign(openTemplatePickerForDraft_, draftId)) {
        emit openTemplatePickerForDraftChanged();
    }
}

void AppModel::setContactShowsAttachments(bool shows)
{
    if (assign(contactShowsAttachments_, shows)) {
        emit contactShowsAttachmentsChanged();
    }
}

void AppModel::setOpenDraftCount(std::int64_t count)
{
    if (assign(openDraftCount_, count)) {
        emit openDraftCountChanged();
    }
}

void AppModel::setVisibleMessageIds(std::vector<std::int64_t> ids)
{
    if (assign(visibleMessageIds_, std::move(ids))) {
        emit visibleMessageIdsChanged();
    }
}

void AppModel::setFolderError(std::optional<QString> error)
{
    if (assign(folderError_, std::move(error))) {
        emit folderErrorChanged();
    }
}

void AppModel::setFolderBusy(bool busy)
{
    if (assign(folderBusy_, busy)) {
        emit folderBusyChanged();
    }
}

void AppModel::setFocusSearch(bool focus)
{
    if (assign(focusSearch_, focus)) {
        emit focusSearchChanged();
    }
}

void AppModel::setScreenerInUse(bool inUse)
{
    if (assign(screenerInUse_, inUse)) {
        emit screenerInUseChanged();
    }
}

void AppModel::setFolderSheet(std::optional<FolderSheet> sheet)
{
    if (assign(folderSheet_, std::move(sheet))) {
        emit folderSheetChanged();
    }
}

void AppModel::setPendingFolderDeletion(std::optional<FolderDeletion> deletion)
{
    if (assign(pendingFolderDeletion_, std::move(deletion))) {
        emit pendingFolderDeletionChanged();
    }
}

void AppModel::setNotice(std::optional<Notice> notice)
{
    if (assign(notice_, std::move(notice))) {
        emit noticeChanged();
    }
}

void AppModel::setPalette(std::optional<PaletteMode> mode)
{
    if (assign(palette_, mode)) {
        emit paletteChanged();
    }
}

void AppModel::setSnoozePicker(std::optional<SnoozeRequest> request)
{
    if (assign(snoozePicker_, std::move(request))) {
        emit snoozePickerChanged();
    }
}

}  // namespace corvane
