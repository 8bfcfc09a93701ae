/*
 * Serves the attachment list and its filters, keeps one cancellable indexing run, and drives
 * previews and jumps to a message. One-off reads go through readStore to a worker and come back as
 * queued calls on the GUI thread, while indexing has its own queue so a long run does not hold up
 * those reads. The state members are touched only on the GUI thread, so they need no lock; workers
 * get copies of what they use. A run is identified by its shared stop source, which is how a late
 * end from a replaced run is told apart.
 */
#include "App/Attachments/AttachmentLibrary.h"

#include "App/AppContext.h"
#include "App/ListSelection.h"
#include "App/MailService.h"
#include "App/ObservedRead.h"
#include "App/Reader/ReaderContent.h"
#include "App/SidebarState.h"
#include "Attachments/AttachmentItem.h"
#include "Attachments/AttachmentQuery.h"
#include "Attachments/AttachmentSender.h"
#include "Database/Connection.h"
#include "Platform/Log.h"
#include "Providers/AccountSyncEngine.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MailStore.h"
#include "Storage/MessageStore.h"

#include <QPointer>

#include <utility>

namespace corvane {

namespace {

// Stop requests and progress are checked between batches, so this bounds how much work one engine
// call is asked to do.
constexpr std::int64_t indexBatch = 20;
constexpr std::int64_t senderLimit = 200;

}  // namespace

AttachmentLibrary::AttachmentLibrary(
    AppContext& context, const SidebarState& sidebar, ListSelection& list, ReaderContent& content, QObject* parent)
    : QObject(parent)
    , context_(context)
    , sidebar_(sidebar)
    , list_(list)
    , content_(content)
{
}

// Joins the workers while every member still exists, since their closures hold this.
AttachmentLibrary::~AttachmentLibrary()
{
    shutdown();
}

void AttachmentLibrary::shutdown()
{
    indexingWork_.cancel();
    reads_.cancel();
}

void AttachmentLibrary::waitForWork()
{
    indexingWork_.waitUntilIdle();
    reads_.waitUntilIdle();
}

// The query is captured by value because the read is repeated after later commits, when the
// caller's filter may be gone. List and pending count are read in one closure, so they reach the
// view as one value.
std::unique_ptr<LiveQuery<AttachmentLibrary::Page>> AttachmentLibrary::library(const AttachmentQuery& query) const
{
    const MailStore* store = context_.state().store();
    if (!store) {
        return nullptr;
    }
    return observedRead<Page>(
        store->database(),
        [query](Connection& db) {
            return Page{.items = AttachmentStore::attachmentLibrary(db, query),
                .pending = AttachmentStore::attachmentInfoPendingCount(db)};
        },
        context_.clock(), "bilagebiblioteket");
}

// Value is named by the callers because a fallback such as {} cannot be deduced. The answer is
// posted even when there is no store, so done never runs before this call returns. A caller cannot
// tell a failed read from a result that equals the fallback.
template <class Value, class Read>
void AttachmentLibrary::readStore(QObject* receiver, Done<Value> done, Value fallback, Read read)
{
    const QPointer<QObject> target = receiver ? receiver : this;
    const auto answer = [this, target, done = std::move(done)](Value value) {
        // Posting with this as context drops the answer if the library is destroyed first. The
        // receiver is checked on delivery, on the GUI thread, so one that died while the read ran
        // is skipped.
        QMetaObject::invokeMethod(
            this,
            [target, done, value = std::move(value)]() mutable {
                if (target) {
                    done(std::move(value));
                }
            },
            Qt::QueuedConnection);
    };
    const MailStore* store = context_.state().store();
    if (!store) {
        answer(std::move(fallback));
        return;
    }
    // The closure ignores its stop token, so a read that has begun runs to its end.
    reads_.post(
        [store = *store, answer, fallback = std::move(fallback), read = std::move(read)](std::stop_token) mutable {
            try {
                answer(read(store));
            } catch (...) {
                Log::warning(Log::Category::attachments,
                    "Bilagebiblioteket kunde inte läsa databasen: " + Log::describe(std::current_exception()));
                answer(std::move(fallback));
            }
        });
}

void AttachmentLibrary::senders(QObject* receiver, Done<std::vector<AttachmentSender>> done)
{
    readStore<std::vector<AttachmentSender>>(receiver, std::move(done), {}, [](const MailStore& store) {
        return store.database()->reader().read(
            [](Connection& db) { return AttachmentStore::attachmentSenders(db, senderLimit); });
    });
}

void AttachmentLibrary::messagesWithoutBody(
    std::vector<std::int64_t> messageIds, QObject* receiver, Done<std::int64_t> done)
{
    readStore<std::int64_t>(receiver, std::move(done), 0, [messageIds = std::move(messageIds)](const MailStore& store) {
        std::int64_t count = 0;
        // Ids are looked up one by one and repeats count again: for 7, 7 and 8, with 7 lacking its
        // body and 8 not stored, the answer is 2.
        for (const std::int64_t id : messageIds) {
            try {
                const std::optional<Message> message = MessageStore(store).message(id);
                count += message && message->bodyState == BodyState::none ? 1 : 0;
            } catch (...) {
                // A message that cannot be read is not counted.
            }
        }
        return count;
    });
}

void AttachmentLibrary::setIndexing(AttachmentIndexing indexing)
{
    // Restarting during a run sets running again, which emits nothing.
    if (indexing_ != indexing) {
        indexing_ = indexing;
        emit indexingChanged();
    }
}

void AttachmentLibrary::indexAttachments()
{
    MailService* mail = context_.mail();
    const MailStore* store = context_.store();
    if (!mail || !store) {
        return;
    }
    // The old run is asked to stop but not waited for; whatever it still reports is ignored
    // because indexingRun_ soon points elsewhere.
    if (indexingRun_) {
        indexingRun_->request_stop();
    }
    setIndexing(AttachmentIndexing::running);
    // The accounts as they are now; paused accounts, those in error and those without an engine
    // are left alone.
    std::vector<std::pair<std::int64_t, std::shared_ptr<AccountSyncEngine>>> engines;
    // The sidebar is read here, on the GUI thread, and the shared pointers keep the engines alive
    // for the whole run.
    for (const AccountTree& tree : sidebar_.accountTrees()) {
        if (!tree.account.id || tree.account.status != AccountStatus::active) {
            continue;
        }
        if (std::shared_ptr<AccountSyncEngine> engine = mail->engine(*tree.account.id)) {
            engines.emplace_back(*tree.account.id, std::move(engine));
        }
    }
    auto run = std::make_shared<std::stop_source>();
    indexingRun_ = run;
    indexingWork_.post([this, run, store = *store, engines = std::move(engines)](std::stop_token queueStop) {
        // Shutting the queue down stops the run as leaving the library does.
        const std::stop_callback forward(queueStop, [run] { run->request_stop(); });
        const std::stop_token stop = run->get_token();
        bool failed = false;
        for (const auto& [accountId, engine] : engines) {
            try {
                // An engine that keeps reporting messages it cannot settle would be asked for ever:
                // a batch that leaves as many waiting as the one before ends the account's turn.
                std::optional<std::int64_t> waiting;
                // A return of 0 means this account is done. If the counts after three batches are
                // 45, 25 and 25, the third ends the turn; the first has nothing to be compared
                // with.
                while (!stop.stop_requested() && engine->indexAttachments(indexBatch, stop) > 0) {
                    const std::int64_t left = store.database()->reader().read(
                        [](Connection& db) { return AttachmentStore::attachmentInfoPendingCount(db); });
                    if (waiting && left >= *waiting) {
                        Log::warning(Log::Category::attachments,
                            "Bilageinformationen för " + Log::accountText(accountId) + " kommer inte framåt");
                        break;
                    }
                    waiting = left;
                }
            } catch (...) {
                // An exception after a stop request is taken as the cancellation itself, so it is
                // neither logged nor counted as a failure.
                if (stop.stop_requested()) {
                    break;
                }
                Log::error(Log::Category::attachments,
                    "Bilageinformation kunde inte hämtas för konto " + std::to_string(accountId) + ": "
                        + MailService::code(std::current_exception()));
                failed = true;
            }
        }
        // A stopped run reports nothing: stopIndexing has already set idle, or a newer run owns
        // the state.
        if (stop.stop_requested()) {
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, run, failed] {
                // The run can be stopped or replaced between posting this call and its delivery,
                // so the pointer is compared again here.
                if (indexingRun_ == run) {
                    indexingRun_.reset();
                    setIndexing(failed ? AttachmentIndexing::failed : AttachmentIndexing::idle);
                }
            },
            Qt::QueuedConnection);
    });
}

// The state turns idle at once, without waiting for the worker. With no run under way nothing
// changes, so a failed state from the last run stays visible.
void AttachmentLibrary::stopIndexing()
{
    if (const std::shared_ptr<std::stop_source> run = std::exchange(indexingRun_, nullptr)) {
        run->request_stop();
        setIndexing(AttachmentIndexing::idle);
    }
}

// Signals twice: once when the fetch starts, with the old failure cleared, and once when it ends.
// The attachment is copied into the callback because item is only a reference.
void AttachmentLibrary::preview(const AttachmentItem& item)
{
    loading_ = item.id();
    failed_.reset();
    emit previewChanged();
    content_.quarantinedFile(item.attachment, item.accountId, this,
        [this, attachment = item.attachment](const AsyncResult<std::filesystem::path>& copy) {
            if (copy.succeeded()) {
                previewFile_ = copy.value();
                previewAttachment_ = attachment;
            } else {
                // An attachment without an id is recorded as 0, so failed() still holds a value.
                // The file and attachment of an earlier successful preview are left as they were.
                failed_ = attachment.id.value_or(0);
            }
            loading_.reset();
            emit previewChanged();
        });
}

// Only the open preview is dropped; the loading and failed marks are not touched.
void AttachmentLibrary::closePreview()
{
    if (previewFile_) {
        previewFile_.reset();
        previewAttachment_.reset();
        emit previewChanged();
    }
}

void AttachmentLibrary::reveal(std::int64_t messageId)
{
    // Without this check readStore would answer with its empty fallback, and the list would jump
    // to the unified inbox.
    if (!context_.state().store()) {
        return;
    }
    readStore<std::optional<std::int64_t>>(
        this,
        [this, messageId](std::optional<std::int64_t> mailbox) {
            // Runs on the GUI thread after the lookup. A lookup that failed also arrives as no
            // mailbox and leads to the unified inbox.
            list_.setSearchText(QString());
            list_.setSelection(mailbox ? MailboxSelection::mailbox(*mailbox) : MailboxSelection::unifiedInbox());
            list_.setSelectedMessageIds({messageId});
        },
        std::nullopt,
        [messageId](const MailStore& store) { return AttachmentStore(store).mailboxToReveal(messageId); });
}

}  // namespace corvane
