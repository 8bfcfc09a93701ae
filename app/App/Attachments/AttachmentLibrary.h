#pragma once

#include "App/AsyncResult.h"
#include "App/Attachments/AttachmentIndexing.h"
#include "App/LiveQuery.h"
#include "App/WorkQueue.h"
#include "CoreModel/Attachment.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace corvane {

class AppContext;
class ListSelection;
class ReaderContent;
class SidebarState;
struct AttachmentItem;
struct AttachmentQuery;
struct AttachmentSender;

// What the attachment library needs of the model: the live list for a filter with the number of
// messages still waiting for their part lists, the senders for the sender filter, the indexing run
// that has the engines fill in part lists, a quarantined copy to preview, the jump to a message,
// and the count of messages whose body was never downloaded.
//
// Lives on the GUI thread; every member is called there and answers there. Reads and engine calls
// run on the object's workers.
class AttachmentLibrary : public QObject {
    Q_OBJECT

public:
    // One value of the live list.
    struct Page {
        std::vector<AttachmentItem> items;
        // Messages flagged as having attachments whose part list is not stored yet.
        std::int64_t pending = 0;
    };

    template <class Value>
    using Done = std::function<void(Value)>;

    AttachmentLibrary(AppContext& context, const SidebarState& sidebar, ListSelection& list, ReaderContent& content,
        QObject* parent = nullptr);
    // shutdown().
    ~AttachmentLibrary() override;
    // Stops the indexing run (no further engine call) and the reads, and joins the workers.
    void shutdown();

    // Nothing while the database is not ready; otherwise read at once and again after every commit
    // that touches what it read.
    std::unique_ptr<LiveQuery<Page>> library(const AttachmentQuery& query) const;
    // The senders of file attachments, most attachments first, at most 200; empty on failure or
    // while the database is not ready.
    void senders(QObject* receiver, Done<std::vector<AttachmentSender>> done);
    // How many of these messages exist with a body that was never downloaded (a partial body
    // counts as downloaded); 0 while the database is not ready.
    void messagesWithoutBody(std::vector<std::int64_t> messageIds, QObject* receiver, Done<std::int64_t> done);

    // Has the engine of every active account index its messages lacking part lists, twenty at a
    // time until none is left, one account after another; an account that fails is logged and
    // skipped, and the run then ends failed. Nothing without the mail service.
    // A run still under way is stopped first.
    void indexAttachments();
    // Stops the run under way at its next check (the engine call in flight is cancelled), and the
    // state goes back to idle; the messages it did not reach wait for the next run.
    void stopIndexing();
    AttachmentIndexing indexing() const noexcept { return indexing_; }

    // Fetches the attachment into a fresh quarantined copy for the preview.
    void preview(const AttachmentItem& item);
    // The attachment id being fetched for the preview.
    std::optional<std::int64_t> loading() const noexcept { return loading_; }
    // The attachment id whose last preview failed.
    std::optional<std::int64_t> failed() const noexcept { return failed_; }
    // The copy of the last preview that succeeded, until the preview is closed, and its attachment.
    const std::optional<std::filesystem::path>& previewFile() const noexcept { return previewFile_; }
    const std::optional<Attachment>& previewAttachment() const noexcept { return previewAttachment_; }
    // The preview was closed; the copy stays in the cache.
    void closePreview();

    // Shows the message in its mailbox (an inbox first, then the lowest in sort order; the unified
    // inbox when it is in none), with the search cleared and only that message selected.
    void reveal(std::int64_t messageId);

    // Blocks until the queued reads and the indexing run have finished; their answers are then
    // posted. For tests.
    void waitForWork();

signals:
    void indexingChanged();
    void previewChanged();

private:
    void setIndexing(AttachmentIndexing indexing);
    // Runs `read` on the read worker and answers `fallback` when the database is not ready or the
    // read fails.
    template <class Value, class Read>
    void readStore(QObject* receiver, Done<Value> done, Value fallback, Read read);

    AppContext& context_;
    const SidebarState& sidebar_;
    ListSelection& list_;
    ReaderContent& content_;
    AttachmentIndexing indexing_ = AttachmentIndexing::idle;
    // The run under way; its end is reported only while it is still the current one.
    std::shared_ptr<std::stop_source> indexingRun_;
    std::optional<std::int64_t> loading_;
    std::optional<std::int64_t> failed_;
    std::optional<std::filesystem::path> previewFile_;
    std::optional<Attachment> previewAttachment_;
    WorkQueue reads_{"bilagebiblioteket", 1};
    WorkQueue indexingWork_{"bilageindexering", 1};
};

}  // namespace corvane
