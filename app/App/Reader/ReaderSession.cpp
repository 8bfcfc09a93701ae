/*
 * Keeps the state of the one selected message. follow() clears it and starts an observation,
 * receive() takes in each value, and renderIfChanged() asks for a body when its inputs differ from
 * the last request; attachments are collected once a render is accepted. Answers come later, so
 * they are compared with the showing counter or the render key and dropped when out of date. User
 * actions build a single row from the current detail and pass it to MessageActions, while image
 * choices go to ReaderContent and return as permissionChanged.
 */
#include "App/Reader/ReaderSession.h"

#include "App/AppContext.h"
#include "App/ListSelection.h"
#include "App/LiveReads.h"
#include "App/MailService.h"
#include "App/MessageActions.h"
#include "App/Reader/LinkWarningMatch.h"
#include "App/Reader/ReaderContent.h"
#include "Privacy/SanitizedHTML.h"

#include <utility>

namespace corvane {

ReaderSession::ReaderSession(AppContext& context, ListSelection& list, const LiveReads& reads,
    MessageActions& actions, ReaderContent& content, QObject* parent)
    : QObject(parent)
    , context_(context)
    , list_(list)
    , reads_(reads)
    , actions_(actions)
    , content_(content)
    , markRead_(context, list, [this](std::int64_t messageId) {
        // A delayed mark may come when this message has no detail here, and then a row with just
        // the id is sent. If the ids match, message.id has a value, so shownRow() cannot be empty.
        MessageSummary row{.id = messageId};
        if (detail_ && detail_->message.id == messageId) {
            row = *shownRow();
        }
        actions_.setSeen({row}, true);
    })
{
    connect(&list_, &ListSelection::selectedMessageIdsChanged, this, &ReaderSession::follow);
    // A new store means a new observation; a permission change a new render.
    connect(&context_, &AppContext::stateChanged, this, &ReaderSession::follow);
    // `changed` is emitted even when the render key is the same: a move from a one-message choice
    // to a stored rule keeps imagesAllowed true but alters what permission() returns.
    connect(&content_, &ReaderContent::permissionChanged, this, [this] {
        renderIfChanged();
        emit changed();
    });
    // The connections report later changes only; a selection made before this object existed is
    // picked up here.
    follow();
}

ReaderSession::~ReaderSession() = default;

ImagePermission ReaderSession::permission() const
{
    return detail_ ? content_.imagePermission(detail_->message) : ImagePermission{};
}

std::vector<Mailbox> ReaderSession::moveTargets() const
{
    if (!detail_ || !context_.mail()) {
        return {};
    }
    return actions_.moveTargets(detail_->message.accountId);
}

// Flagging, archiving, trashing and moving all start from this row, so they do nothing until a
// detail with an id has arrived.
std::optional<MessageSummary> ReaderSession::shownRow() const
{
    if (!detail_ || !detail_->message.id) {
        return std::nullopt;
    }
    const Message& message = detail_->message;
    return MessageSummary{
        .id = *message.id,
        .accountId = message.accountId,
        .isSeen = message.isSeen,
        .isFlagged = message.isFlagged,
    };
}

void ReaderSession::follow()
{
    // From here on, answers still under way for the previous showing carry an older number and are
    // ignored. Selecting the same message again also counts as a new showing.
    ++showing_;
    observation_.reset();
    detail_.reset();
    bodyText_.reset();
    bodyLoad_ = BodyLoad::idle;
    rendered_.reset();
    renderedKey_.reset();
    showPlain_ = false;
    attachments_.clear();
    threadIds_.clear();
    threadAttachmentCount_ = 0;
    emit changed();

    const std::set<std::int64_t>& selected = list_.selectedMessageIds();
    // With no message or several selected, the cleared state above is what remains.
    if (selected.size() != 1 || context_.state().kind() != AppContext::State::Kind::ready) {
        return;
    }
    observation_ = reads_.messageDetail(*selected.begin());
    if (!observation_) {
        return;
    }
    // Decided on the first value only: a message shown read, or marked unread by the user while
    // shown, stays as the user left it for the rest of this showing.
    auto first = std::make_shared<bool>(true);
    connect(observation_.get(), &Observation::changed, this, [this, first] {
        if (observation_->phase() == Observation::Phase::failed) {
            detail_.reset();
            emit changed();
            return;
        }
        if (observation_->phase() != Observation::Phase::ready || !observation_->value()) {
            return;
        }
        // There are two layers: the outer optional is empty until a value has been read, the inner
        // one when there is no such message.
        const std::optional<MessageDetail> next = *observation_->value();
        const bool wasFirst = std::exchange(*first, false);
        // Must come before shownUnread(): in "open" mode the mark is made at once, and its
        // callback looks in detail_ for the full row.
        receive(next);
        if (wasFirst && next && !next->message.isSeen && next->message.id) {
            markRead_.shownUnread(*next->message.id);
        }
    });
}

void ReaderSession::receive(const std::optional<MessageDetail>& next)
{
    // Noted before detail_ is replaced, since both the text and the fetch below depend on whether
    // this is the first detail.
    const bool hadDetail = detail_.has_value();
    if (!next) {
        detail_.reset();
        bodyText_.reset();
        emit changed();
        return;
    }
    if (!hadDetail || next->message.bodyBlob != detail_->message.bodyBlob) {
        // detail_ still holds the older value at this point. The answer is posted and not given
        // within the call, so its test meets the detail_ assigned below.
        content_.bodyText(next->message, this, [this, showing = showing_, blob = next->message.bodyBlob](auto text) {
            // A later value with another blob asked again; only the newest text counts.
            if (showing == showing_ && detail_ && detail_->message.bodyBlob == blob) {
                bodyText_ = std::move(text);
                emit changed();
            }
        });
    }
    detail_ = next;
    // A fetch starts only when a detail arrives where there was none. Later values do not repeat
    // it, so after a failure it is up to retry().
    if (!hadDetail && next->message.bodyState == BodyState::none) {
        loadBody(next->message);
    }
    renderIfChanged();
    emit changed();
}

void ReaderSession::loadBody(const Message& message)
{
    // Without a mail service the load state stays as it was.
    MailService* mail = context_.mail();
    if (!mail) {
        return;
    }
    setBodyLoad(BodyLoad::loading);
    mail->fetchBodyIfNeeded(message, this, [this, showing = showing_](const AsyncResult<std::monostate>& result) {
        // The stored body reaches the reader through the observation; this only ends the state.
        if (showing == showing_) {
            setBodyLoad(result.succeeded() ? BodyLoad::idle : BodyLoad::failed);
        }
    });
}

void ReaderSession::setBodyLoad(BodyLoad load)
{
    if (load != bodyLoad_) {
        bodyLoad_ = load;
        emit changed();
    }
}

void ReaderSession::retry()
{
    if (detail_) {
        loadBody(detail_->message);
    }
}

void ReaderSession::setShowPlain(bool showPlain)
{
    if (showPlain == showPlain_) {
        return;
    }
    showPlain_ = showPlain;
    renderIfChanged();
    emit changed();
}

// The key holds what decides the rendered body. If only isFlagged changes, the key is equal and
// nothing happens; if showPlain_ goes from false to true, the key differs and a new render starts.
void ReaderSession::renderIfChanged()
{
    if (!detail_ || !detail_->message.id) {
        return;
    }
    const Message& message = detail_->message;
    const ImagePermission allowed = permission();
    RenderKey key{
        .messageId = *message.id,
        .htmlBlob = message.htmlBlob,
        .bodyBlob = message.bodyBlob,
        .imagesAllowed = allowed.allowed,
        .plain = showPlain_,
    };
    if (renderedKey_ == key) {
        return;
    }
    // Stored before the call, because renderBody() may answer within it, for plain text or without
    // a store. Set afterwards, the key would not match and that answer would be dropped.
    renderedKey_ = key;
    content_.renderBody(message, key.imagesAllowed, key.plain, this, [this, key](ReaderBody body) {
        // A render for an older key (another message, permission or choice) is dropped.
        if (renderedKey_ != key) {
            return;
        }
        // Until this point a previous body of the same showing stays in place, so the view is not
        // emptied while a new render runs.
        rendered_ = std::move(body);
        emit changed();
        collectAttachments(key.messageId, showing_);
    });
}

void ReaderSession::collectAttachments(std::int64_t messageId, std::uint64_t showing)
{
    content_.attachments(messageId, this, [this, showing](const std::vector<Attachment>& all) {
        if (showing != showing_) {
            return;
        }
        std::vector<Attachment> files;
        for (const Attachment& attachment : all) {
            // Inline parts with a content id are the body's pictures, served to the web view.
            if (!(attachment.isInline && attachment.contentId)) {
                files.push_back(attachment);
            }
        }
        attachments_ = std::move(files);
        emit changed();
    });
    // Asked for after the attachments on purpose: both go through the same ordered queue, so
    // attachments_ is normally filled when the ids arrive.
    content_.threadMessageIds(messageId, this, [this, showing](std::vector<std::int64_t> ids) {
        if (showing != showing_) {
            return;
        }
        threadIds_ = std::move(ids);
        // A message alone needs no further read: ids {7} with three files give a count of 3. With
        // ids {7, 9} the files of both messages are read and counted.
        if (threadIds_.size() < 2) {
            threadAttachmentCount_ = static_cast<int>(attachments_.size());
            emit changed();
            return;
        }
        content_.visibleAttachments(threadIds_, this, [this, showing](const std::vector<Attachment>& thread) {
            if (showing == showing_) {
                threadAttachmentCount_ = static_cast<int>(thread.size());
                emit changed();
            }
        });
    });
}

void ReaderSession::toggleFlag()
{
    if (const std::optional<MessageSummary> row = shownRow()) {
        // Asks for the opposite of the flag in the latest observed detail; detail_ itself is not
        // changed here.
        actions_.setFlagged({*row}, !row->isFlagged);
    }
}

void ReaderSession::archive()
{
    if (const std::optional<MessageSummary> row = shownRow()) {
        actions_.archive({*row});
    }
}

void ReaderSession::trash()
{
    if (const std::optional<MessageSummary> row = shownRow()) {
        actions_.trash({*row});
    }
}

void ReaderSession::move(std::int64_t mailboxId)
{
    if (const std::optional<MessageSummary> row = shownRow()) {
        actions_.move({*row}, mailboxId);
    }
}

void ReaderSession::showImages()
{
    if (detail_ && detail_->message.id) {
        content_.showImages(*detail_->message.id);
    }
}

void ReaderSession::allowImages(RemoteContentScope scope)
{
    if (detail_) {
        content_.allowImages(detail_->message.fromAddr, scope);
    }
}

void ReaderSession::revokeImages()
{
    // The id is needed besides the sender, because a choice made for this one message is withdrawn
    // along with the stored rules.
    if (detail_ && detail_->message.id) {
        content_.revokeImages(detail_->message.fromAddr, *detail_->message.id);
    }
}

std::optional<LinkWarning> ReaderSession::warningFor(const QUrl& url) const
{
    // Nothing rendered yet and a plain body both give a null pointer, so there is no warning; the
    // list consulted belongs to the body currently held.
    const SanitizedHTML* sanitized = rendered_ ? rendered_->sanitized() : nullptr;
    if (!sanitized) {
        return std::nullopt;
    }
    return LinkWarningMatch::warningFor(url, sanitized->linkWarnings);
}

}  // namespace corvane
