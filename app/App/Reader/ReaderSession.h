#pragma once

#include "App/LiveQuery.h"
#include "App/MessageDetail.h"
#include "App/Reader/BodyLoad.h"
#include "App/Reader/ImagePermission.h"
#include "App/Reader/MarkRead.h"
#include "App/Reader/ReaderBody.h"
#include "CoreModel/Attachment.h"
#include "CoreModel/Mailbox.h"
#include "CoreModel/MessageSummary.h"

#include <QObject>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class AppContext;
class ListSelection;
class LiveReads;
class MessageActions;
class ReaderContent;
struct LinkWarning;

// The reader of the main window, without widgets: it follows the list's selection, observes the
// one selected message, reads its stored plain text, downloads a body that was never fetched,
// marks the message read as "markReadMode" says, renders the body (again whenever the message's
// body, its remote-content permission or the plain-text choice changes), collects its file
// attachments and its thread, and runs the reader's commands on the shown message.
//
// Results of reads and downloads that arrive after the shown message changed are dropped. Lives on
// the GUI thread; every member is called there and changed() tells the view to redraw.
class ReaderSession : public QObject {
    Q_OBJECT

public:
    ReaderSession(AppContext& context, ListSelection& list, const LiveReads& reads, MessageActions& actions,
        ReaderContent& content, QObject* parent = nullptr);
    ~ReaderSession() override;

    // Nothing while no single message is selected, before its first value, once it is gone or
    // after its observation failed: the view shows the empty state.
    const std::optional<MessageDetail>& detail() const noexcept { return detail_; }
    // The stored plain text; nothing while none is stored or it could not be read.
    const std::optional<std::string>& bodyText() const noexcept { return bodyText_; }
    BodyLoad bodyLoad() const noexcept { return bodyLoad_; }
    // Nothing until the render of the current message, permission and choice has answered.
    const std::optional<ReaderBody>& rendered() const noexcept { return rendered_; }
    bool showPlain() const noexcept { return showPlain_; }
    // The shown message's attachments that show as files.
    const std::vector<Attachment>& attachments() const noexcept { return attachments_; }
    const std::vector<std::int64_t>& threadIds() const noexcept { return threadIds_; }
    // File attachments across the thread; those of the message alone for a thread of one.
    int threadAttachmentCount() const noexcept { return threadAttachmentCount_; }
    // Of the shown message; not allowed while none is shown.
    ImagePermission permission() const;
    // Empty without the mail service or a shown message.
    std::vector<Mailbox> moveTargets() const;

    // Fetches the body again (after a failed download).
    void retry();
    void setShowPlain(bool showPlain);
    void toggleFlag();
    void archive();
    void trash();
    void move(std::int64_t mailboxId);
    void showImages();
    void allowImages(RemoteContentScope scope);
    void revokeImages();
    // The deceptive-link warning the user must confirm before the clicked link opens; nothing when
    // it may open at once (no warning for it, or the body is not shown as HTML).
    std::optional<LinkWarning> warningFor(const QUrl& url) const;

signals:
    void changed();

private:
    struct RenderKey {
        std::int64_t messageId = 0;
        std::optional<std::string> htmlBlob;
        std::optional<std::string> bodyBlob;
        bool imagesAllowed = false;
        bool plain = false;

        friend bool operator==(const RenderKey&, const RenderKey&) = default;
    };

    // A new showing for the selection: the state reset and the message observed.
    void follow();
    void receive(const std::optional<MessageDetail>& next);
    void loadBody(const Message& message);
    // Renders again when the key of the current state differs from the last one rendered.
    void renderIfChanged();
    void collectAttachments(std::int64_t messageId, std::uint64_t showing);
    void setBodyLoad(BodyLoad load);
    // The shown message as the message actions take it; nothing while none is shown.
    std::optional<MessageSummary> shownRow() const;

    AppContext& context_;
    ListSelection& list_;
    const LiveReads& reads_;
    MessageActions& actions_;
    ReaderContent& content_;
    MarkRead markRead_;

    // Raised at every new showing: answers tagged with an older one are dropped.
    std::uint64_t showing_ = 0;
    std::unique_ptr<LiveQuery<std::optional<MessageDetail>>> observation_;
    std::optional<MessageDetail> detail_;
    std::optional<std::string> bodyText_;
    BodyLoad bodyLoad_ = BodyLoad::idle;
    std::optional<ReaderBody> rendered_;
    std::optional<RenderKey> renderedKey_;
    bool showPlain_ = false;
    std::vector<Attachment> attachments_;
    std::vector<std::int64_t> threadIds_;
    int threadAttachmentCount_ = 0;
};

}  // namespace corvane
