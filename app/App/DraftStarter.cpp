/*
 * Creates drafts in the background and reports the stored draft's id on the GUI thread. newDraft()
 * posts a job that builds a NewDraft from a copy of the store, the localised texts and callbacks
 * that fetch missing bodies and attachments through the account's engine. Its result comes back as
 * a signal for everyone and then as a call for the one who asked. The job holds a plain pointer to
 * the mail service, so shutdown() has to come before that service is destroyed.
 */
#include "App/DraftStarter.h"

#include "App/MailService.h"
#include "App/PostedWork.h"
#include "Platform/Log.h"
#include "Providers/AccountSyncEngine.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

namespace corvane {

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

QString shortDate(NewDraft::TimePoint date)
{
    // Qt counts in whole milliseconds since the epoch, so finer parts of the time point are cut
    // off; the result is shown in local time.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(milliseconds), QLocale::ShortFormat);
}

}  // namespace

DraftStarter::DraftStarter(
    MailStore store, MailService& mail, std::optional<std::filesystem::path> dataDirectory, QObject* parent)
    : QObject(parent)
    , store_(std::move(store))
    , mail_(mail)
    , dataDirectory_(std::move(dataDirectory))
{
}

DraftStarter::~DraftStarter()
{
    shutdown();
}

void DraftStarter::shutdown()
{
    work_.cancel();
}

NewDraft::Texts DraftStarter::texts()
{
    return NewDraft::Texts{
        .quoteHeader =
            [](NewDraft::TimePoint date, const std::string& sender) {
                // Passing both values in one arg() call fills the placeholders in a single pass,
                // so a sender containing "%1" is not itself expanded.
                return qtTrId("compose.quoteHeader ").arg(shortDate(date), text(sender)).toStdString();
            },
        .forwardHeader =
            [](const NewDraft::ForwardHeader& header) {
                const QStringList lines{
                    qtTrId("compose.forward.header"),
                    qtTrId("compose.forward.from ").arg(text(header.from)),
                    qtTrId("compose.forward.date ").arg(shortDate(header.date)),
                    qtTrId("compose.forward.subject ").arg(text(header.subject)),
                    qtTrId("compose.forward.to ").arg(text(header.to)),
                };
                return lines.join(QLatin1Char('\n')).toStdString();
            },
    };
}

std::optional<std::filesystem::path> DraftStarter::newDraftDirectory() const
{
    return NewDraft::newDraftDirectory(dataDirectory_);
}

void DraftStarter::newDraft(NewDraft::Request request, QObject* receiver, Done done)
{
    // Overwrites whatever folder the caller put in the request.
    request.dataDirectory = dataDirectory_;
    // With no receiver this object stands in, so the check before done() holds for as long as the
    // starter lives.
    QPointer<QObject> target(receiver ? receiver : this);
    // The service outlives this queue, which shutdown() cancels first.
    postWork<std::optional<std::int64_t>>(
        work_, this,
        [store = store_, mail = &mail_, request = std::move(request)](std::stop_token stop) {
            const auto engine = [mail](std::int64_t accountId) { return mail->resolveEngine(accountId); };
            const NewDraft::Server server{
                .fetchBodyIfNeeded =
                    [engine, stop](const Message& message) {
                        // A message whose body has any state but none is not fetched again, and
                        // one without an id has nothing to be fetched by.
                        if (message.bodyState != BodyState::none || !message.id) {
                            return;
                        }
                        // An account without an engine is passed over quietly here, leaving the
                        // message as it is.
                        if (const auto found = engine(message.accountId)) {
                            found->fetchBody(*message.id, stop);
                        }
                    },
                .fetchAttachment
                = [engine, stop](const Attachment& attachment, std::int64_t accountId) -> std::optional<Bytes> {
                    // Without an engine the answer is nothing, which keeps it apart from an
                    // attachment that was fetched and is empty.
                    const auto found = engine(accountId);
                    return found ? std::optional(found->fetchAttachment(attachment, stop)) : std::nullopt;
                },
            };
            return NewDraft(store, texts(), server).create(request);
        },
        [this, target, done = std::move(done)](const AsyncResult<std::optional<std::int64_t>>& result) {
            // A failure is logged and then reported to the caller as an absent id, the same answer
            // as a creation that gave no draft.
            if (!result.succeeded()) {
                Log::error("compose", "Utkastet kunde inte skapas: " + Log::describe(result.error()));
            }
            const std::optional<std::int64_t> id = result.succeeded() ? result.value() : std::nullopt;
            // The signal does not depend on the receiver: if the asker has gone meanwhile, the
            // draft is still announced.
            if (id) {
                emit draftCreated(*id);
            }
            if (target) {
                done(id);
            }
        });
}

}  // namespace corvane
