/*
 * Turns a request for a new message, reply or forward into a stored draft and, through compose(),
 * into an open window. newDraft() gathers the accounts, the viewed account and the data folder on
 * the GUI thread, then hands a copy of them to the worker, which may fetch a missing body or
 * attachment while it builds the draft. The answer makes the open drafts count again before the
 * caller hears of it, and compose() uses that answer to set the template-picker request and open
 * the window.
 */
#include "App/Compose/DraftStarter.h"

#include "App/AppContext.h"
#include "App/Compose/DraftTexts.h"
#include "App/Compose/OpenDrafts.h"
#include "App/ListSelection.h"
#include "App/MailService.h"
#include "App/PostedWork.h"
#include "App/SidebarState.h"
#include "Compose/NewDraft.h"
#include "Platform/Log.h"
#include "Providers/AccountSyncEngine.h"
#include "Storage/MailStore.h"

#include <QPointer>

namespace corvane {

DraftStarter::DraftStarter(AppContext& context, const SidebarState& sidebar, const ListSelection& list,
    OpenDrafts& openDrafts, QObject* parent)
    : QObject(parent)
    , context_(context)
    , sidebar_(sidebar)
    , list_(list)
    , openDrafts_(openDrafts)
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

std::optional<std::filesystem::path> DraftStarter::newDraftDirectory() const
{
    return NewDraft::newDraftDirectory(context_.dataDirectory());
}

void DraftStarter::compose(ComposeKind kind, std::optional<std::int64_t> parentId, bool openTemplatePicker)
{
    // With no receiver given, the starter itself stands in, so the window opens even if whatever
    // asked for the message has gone by then.
    newDraft(kind, parentId, nullptr, [this, openTemplatePicker](std::optional<std::int64_t> id) {
        if (!id) {
            return;
        }
        // Set before the window opens, so the window finds the request when it shows the draft.
        if (openTemplatePicker) {
            setOpenTemplatePickerForDraft(*id);
        }
        openWindow(*id);
    });
}

void DraftStarter::setOpenTemplatePickerForDraft(std::optional<std::int64_t> draftId)
{
    openTemplatePickerForDraft_ = draftId;
}

void DraftStarter::newDraft(ComposeKind kind, std::optional<std::int64_t> parentId, QObject* receiver, Done done)
{
    const MailStore* store = context_.state().store();
    MailService* mail = context_.mail();
    // Without a store or a mail service `done` runs before newDraft() returns, so callers must be
    // ready for an answer inside the call.
    if (!store || !mail) {
        done(std::nullopt);
        return;
    }
    NewDraft::Request request{.kind = kind,
        .parentId = parentId,
        .preferredAccountId = list_.viewedAccountId(),
        .dataDirectory = context_.dataDirectory()};
    // Copied here because the sidebar belongs to the GUI thread; the worker sees only the request.
    for (const AccountTree& tree : sidebar_.accountTrees()) {
        request.accounts.push_back(tree.account);
    }
    QPointer<QObject> target(receiver ? receiver : this);
    // The service outlives this queue, which shutdown() cancels first.
    postWork<std::optional<std::int64_t>>(
        work_, this,
        [store = *store, mail, request = std::move(request)](std::stop_token stop) {
            const auto engine = [mail](std::int64_t accountId) { return mail->resolveEngine(accountId); };
            const NewDraft::Server server{
                .fetchBodyIfNeeded =
                    [engine, stop](const Message& message) {
                        // Only a message with no body yet and a row id to fetch it by goes to the
                        // server.
                        if (message.bodyState != BodyState::none || !message.id) {
                            return;
                        }
                        if (const auto found = engine(message.accountId)) {
                            found->fetchBody(*message.id, stop);
                        }
                    },
                .fetchAttachment
                = [engine, stop](const Attachment& attachment, std::int64_t accountId) -> std::optional<Bytes> {
                    const auto found = engine(accountId);
                    // An account without an engine yields no attachment rather than an error.
                    return found ? std::optional(found->fetchAttachment(attachment, stop)) : std::nullopt;
                },
            };
            return NewDraft(store, draftTexts(), server).create(request);
        },
        [this, target, done = std::move(done)](const AsyncResult<std::optional<std::int64_t>>& result) {
            if (!result.succeeded()) {
                Log::error("compose", "Utkastet kunde inte skapas: " + Log::describe(result.error()));
            }
            // A failed run and a run that made no draft both reach the caller as nothing; only the
            // failure is logged.
            const std::optional<std::int64_t> id = result.succeeded() ? result.value() : std::nullopt;
            if (id) {
                // Done whether or not the receiver still exists, since the draft is stored either
                // way.
                openDrafts_.refresh();
            }
            if (target) {
                done(id);
            }
        });
}

}  // namespace corvane
