/*
 * Turns stored messages into printable HTML pages. pages() hands its ids to collect(), which runs
 * printDocument() for one message at a time; that reads the message, downloads a missing body, and
 * passes through continueBuild() and embedNextImage() to finishBuild(), which assembles the page.
 * Database reads and sanitizing run on the worker, the other steps on the GUI thread. A shared
 * Build travels along the chain and is used by one step at a time, each posting the next as its
 * last act, so it has no lock.
 */
#include "App/Print/PrintPreparation.h"

#include "App/AppContext.h"
#include "App/MailService.h"
#include "App/Reader/ReaderContent.h"
#include "App/Reader/ReaderTexts.h"
#include "Attachments/AttachmentExport.h"
#include "Platform/Log.h"
#include "Privacy/HTMLSanitizer.h"
#include "Privacy/PrintDocument.h"
#include "Storage/AttachmentStore.h"
#include "Storage/MailStore.h"
#include "Storage/MessageListStore.h"
#include "Storage/MessageStore.h"
#include "Storage/ReaderStore.h"

#include <QLocale>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <utility>

namespace corvane {

namespace {

constexpr std::string_view logCategory = "print";

// Runs `read` on a worker; a failed read counts as no value.
template <class Value, class Read>
Value readOrNothing(Read read)
{
    try {
        return read();
    } catch (...) {
        Log::warning(logCategory, "Utskriften kunde inte läsa databasen: " + Log::describe(std::current_exception()));
        // An empty optional or an empty vector for the types used here, so one failed read costs
        // its part of the page and the build goes on.
        return Value();
    }
}

QString noSubject()
{
    return qtTrId("reader.noSubject");
}

}  // namespace

// One message's page while it is being built, from the first read to the last inline image.
struct PrintPreparation::Build {
    std::int64_t messageId = 0;
    // Becomes null when the receiver is destroyed; finishBuild() then drops the answer.
    QPointer<QObject> target;
    Done<std::optional<PrintablePage>> done;
    Message message;
    // Set once a download has ended, well or not; it tells continueBuild() to read the message
    // again.
    bool fetched = false;
    bool allowRemote = false;
    // Empty when the message has no HTML or the sanitizer threw.
    std::optional<SanitizedHTML> sanitized;
    std::string plainText;
    std::vector<Attachment> attachments;
    // The inline images still to be looked up, taken from the front one by one.
    std::deque<std::string> contentIds;
    PrintDocument::InlineImages images;
};

PrintPreparation::PrintPreparation(AppContext& context, ReaderContent& content, QObject* parent)
    : QObject(parent)
    , context_(context)
    , content_(content)
{
}

PrintPreparation::~PrintPreparation()
{
    shutdown();
}

void PrintPreparation::shutdown()
{
    // Cancelled before the members go, since the posted work captures this object.
    work_.cancel();
}

// Claims the single preparing flag: false means a preparation is already under way and the caller
// must not start another. A caller that got true has to call end(), as the methods below neither
// test nor clear the flag.
bool PrintPreparation::begin()
{
    if (preparing_) {
        return false;
    }
    preparing_ = true;
    emit preparingChanged();
    return true;
}

void PrintPreparation::end()
{
    // Ending twice, or without a begin(), signals nothing.
    if (preparing_) {
        preparing_ = false;
        emit preparingChanged();
    }
}

void PrintPreparation::printDocument(std::int64_t messageId, QObject* receiver, Done<std::optional<PrintablePage>> done)
{
    auto build = std::make_shared<Build>();
    build->messageId = messageId;
    build->target = receiver ? receiver : this;
    build->done = std::move(done);
    const MailStore* store = context_.state().store();
    if (!store) {
        // Posted rather than called, so `done` does not run inside this call, with or without a
        // store.
        QMetaObject::invokeMethod(
            this, [this, build] { finishBuild(build, false); }, Qt::QueuedConnection);
        return;
    }
    // The worker gets its own copy of the store, as the pointer belongs to the application state
    // and is only read on the GUI thread.
    work_.post([this, build, store = *store](std::stop_token) {
        std::optional<Message> message
            = readOrNothing<std::optional<Message>>([&] { return MessageStore(store).message(build->messageId); });
        QMetaObject::invokeMethod(
            this,
            [this, build, message = std::move(message)] {
                if (!message) {
                    finishBuild(build, false);
                    return;
                }
                build->message = *message;
                MailService* mail = context_.mail();
                // A download is tried only for a message whose body state is none and while there
                // is a mail service; otherwise the build goes on with what is stored.
                if (message->bodyState != BodyState::none || !mail) {
                    continueBuild(build);
                    return;
                }
                // A failed download prints what is stored.
                mail->fetchBodyIfNeeded(*message, this, [this, build](const AsyncResult<std::monostate>&) {
                    build->fetched = true;
                    continueBuild(build);
                });
            },
            Qt::QueuedConnection);
    });
}

void PrintPreparation::continueBuild(std::shared_ptr<Build> build)
{
    // Looked up again, not carried over, because a download may have passed since printDocument()
    // and the store may have gone meanwhile.
    const MailStore* store = context_.state().store();
    if (!store) {
        finishBuild(build, false);
        return;
    }
    // Decided here because content_ is used on the GUI thread; the worker gets only the resulting
    // bool.
    const bool allowed = content_.imagePermission(build->message).allowed;
    work_.post([this, build, allowed, store = *store](std::stop_token) {
        if (build->fetched) {
            // The message in the build predates the download, so its body fields are stale. If
            // this read fails, the older message stays.
            if (std::optional<Message> again = readOrNothing<std::optional<Message>>(
                    [&] { return MessageStore(store).message(build->messageId); })) {
                build->message = std::move(*again);
            }
        }
        const std::optional<std::string> html
            = readOrNothing<std::optional<std::string>>([&] { return ReaderStore(store).htmlBody(build->message); });
        if (html) {
            try {
                build->sanitized = HTMLSanitizer::sanitize(*html, allowed);
            } catch (...) {
                // Refused HTML prints as plain text, with remote loads off.
            }
        }
        // Both are needed: permission without sanitized HTML gives false, so a plain-text page
        // never loads anything remote.
        build->allowRemote = allowed && build->sanitized;
        build->plainText = readOrNothing<std::optional<std::string>>([&] {
            return MessageListStore(store).bodyText(build->message);
        }).value_or(std::string());
        build->attachments = readOrNothing<std::vector<Attachment>>(
            [&] { return AttachmentStore(store).visibleAttachments({build->messageId}); });
        // Without sanitized HTML the queue stays empty and embedNextImage() finishes at once.
        if (build->sanitized) {
            build->contentIds.assign(build->sanitized->contentIds.begin(), build->sanitized->contentIds.end());
        }
        QMetaObject::invokeMethod(
            this, [this, build] { embedNextImage(build); }, Qt::QueuedConnection);
    });
}

// Handles one content id per call and calls itself from the answer: with ids a and b it asks for
// a, then b, and the third call finds the queue empty and finishes.
void PrintPreparation::embedNextImage(std::shared_ptr<Build> build)
{
    if (build->contentIds.empty()) {
        finishBuild(build, true);
        return;
    }
    // Taken out before the request, so the queue is already shorter when the answer calls this
    // method again.
    std::string contentId = std::move(build->contentIds.front());
    build->contentIds.pop_front();
    content_.inlineImage(build->messageId, build->message.accountId, QString::fromStdString(contentId), this,
        [this, build, contentId](std::optional<InlineImage> image) {
            // An image that cannot be had is left out of the map, and the page is still built.
            if (image) {
                const auto* first = reinterpret_cast<const std::byte*>(image->data.constData());
                build->images[contentId] = PrintDocument::InlineImage{
                    .data = Bytes(first, first + image->data.size()), .mimeType = image->mimeType.toStdString()};
            }
            embedNextImage(build);
        });
}

// The common end of a build, found or not. `done` is called at most once, and not at all when the
// target has gone.
void PrintPreparation::finishBuild(std::shared_ptr<Build> build, bool found)
{
    if (!build->target) {
        return;
    }
    if (!found) {
        build->done(std::nullopt);
        return;
    }
    const Message& message = build->message;
    QStringList names;
    for (const Attachment& attachment : build->attachments) {
        // Names go through the export's own naming, so the page lists the file names that an
        // export uses.
        names.append(QString::fromStdString(AttachmentExport::filename(attachment)));
    }
    const auto field = [](const QString& label, const QString& value) {
        return PrintDocument::Field{.label = label.toStdString(), .value = value.toStdString()};
    };
    const std::vector<PrintDocument::Field> fields{
        field(qtTrId("reader.from"),
            ReaderTexts::format({EmailAddress{.name = message.fromName, .address = message.fromAddr}})),
        field(qtTrId("reader.to"), ReaderTexts::format(message.to)),
        field(qtTrId("reader.cc"), ReaderTexts::format(message.cc)),
        field(qtTrId("reader.date"), ReaderTexts::formatDate(message.date, QLocale())),
        field(qtTrId("print.attachments"), names.join(QLatin1String(", "))),
    };
    const std::string title = message.subject.empty() ? noSubject().toStdString() : message.subject;
    // A null pointer in place of the sanitized HTML leaves the page with the plain text.
    const std::string html = PrintDocument::html(
        title, fields, build->sanitized ? &*build->sanitized : nullptr, build->plainText, build->images);
    build->done(PrintablePage{.html = QString::fromStdString(html), .allowRemote = build->allowRemote});
}

void PrintPreparation::pages(
    std::int64_t messageId, PrintScope scope, QObject* receiver, Done<std::vector<PrintablePage>> done)
{
    if (scope == PrintScope::message) {
        collect({messageId}, 0, {}, receiver, std::move(done));
        return;
    }
    content_.threadMessageIds(
        messageId, receiver, [this, receiver, done = std::move(done)](std::vector<std::int64_t> ids) mutable {
            collect(std::move(ids), 0, {}, receiver, std::move(done));
        });
}

// Carries its whole state in the arguments and moves it from step to step. For ids 4, 7 and 9
// where 7 cannot be read, the answer holds the pages of 4 and 9, in that order; no ids give an
// empty list at once.
void PrintPreparation::collect(std::vector<std::int64_t> ids, std::size_t next, std::vector<PrintablePage> found,
    QObject* receiver, Done<std::vector<PrintablePage>> done)
{
    if (next >= ids.size()) {
        done(std::move(found));
        return;
    }
    // One message after another; one without a page is left out.
    const std::int64_t id = ids[next];
    // The id was copied out beforehand because `ids` is moved into the closure in this same call.
    // The raw receiver pointer can be passed on from there, since finishBuild() does not call the
    // closure once the receiver is destroyed, which also ends the chain.
    printDocument(id, receiver,
        [this, receiver, ids = std::move(ids), next, found = std::move(found), done = std::move(done)](
            std::optional<PrintablePage> page) mutable {
            if (page) {
                found.push_back(std::move(*page));
            }
            collect(std::move(ids), next + 1, std::move(found), receiver, std::move(done));
        });
}

void PrintPreparation::printTitle(std::int64_t messageId, QObject* receiver, Done<QString> done)
{
    // Tested when the answer runs, not when it is posted, as the receiver can go in between.
    const QPointer<QObject> target = receiver ? receiver : this;
    const MailStore* store = context_.state().store();
    if (!store) {
        QMetaObject::invokeMethod(
            this,
            [target, done = std::move(done)] {
                if (target)
                    done(noSubject());
            },
            Qt::QueuedConnection);
        return;
    }
    work_.post([this, target, messageId, store = *store, done = std::move(done)](std::stop_token) {
        const std::optional<Message> message
            = readOrNothing<std::optional<Message>>([&] { return MessageStore(store).message(messageId); });
        // A missing message, a failed read and an empty subject all become an empty string here,
        // and the answer replaces it with the no-subject text on the GUI thread.
        const std::string subject = message ? message->subject : std::string();
        QMetaObject::invokeMethod(
            this,
            [target, subject, done] {
                if (target) {
                    done(subject.empty() ? noSubject() : QString::fromStdString(subject));
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace corvane
