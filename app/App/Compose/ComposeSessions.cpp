/*
 * Opens compose sessions and carries out draft writes, keeping store access in posted work. open()
 * reads all a session needs into one snapshot and builds the session from it in the completion
 * callback; write() runs a given job against the store and passes its result on. Both post to the
 * same work queue, which shutdown() finishes.
 */
#include "App/Compose/ComposeSessions.h"

#include "App/AppContext.h"
#include "App/Compose/ComposeSession.h"
#include "App/Compose/SessionBackend.h"
#include "App/PostedWork.h"
#include "Compose/StoredCompose.h"
#include "Platform/Log.h"
#include "Storage/MailStore.h"

#include <QPointer>

namespace corvane {

ComposeSessions::ComposeSessions(AppContext& context, DraftStarter& starter, OpenDrafts& openDrafts,
    PendingSends& pendingSends, Notices& notices, QObject* parent)
    : QObject(parent)
    , context_(context)
    , starter_(starter)
    , openDrafts_(openDrafts)
    , pendingSends_(pendingSends)
    , notices_(notices)
{
}

ComposeSessions::~ComposeSessions()
{
    shutdown();
}

// The destructor calls this as well, so it runs a second time after an explicit shutdown.
void ComposeSessions::shutdown()
{
    work_.finish();
}

// The callback gets null when there is no session to give. Without a store that happens before
// open() returns, otherwise later. It is not called at all once the receiver is gone, so a null
// receiver never hears back.
void ComposeSessions::open(std::int64_t draftId, QObject* receiver, Opened done)
{
    const MailStore* store = context_.state().store();
    if (!store) {
        done(nullptr);
        return;
    }
    QPointer<QObject> target(receiver);
    postWork<std::optional<ComposeSnapshot>>(
        work_, this,
        [store = *store, draftId](std::stop_token) -> std::optional<ComposeSnapshot> {
            StoredCompose stored(store);
            auto draft = stored.draft(draftId);
            if (!draft) {
                // A draft that no longer exists is a normal answer, kept apart from a read that
                // throws, which is logged below.
                return std::nullopt;
            }
            ComposeSnapshot snapshot{.draft = std::move(*draft)};
            snapshot.accounts = stored.accounts();
            snapshot.identities = stored.allIdentities();
            if (snapshot.draft.parentMessageId) {
                snapshot.parent = stored.message(*snapshot.draft.parentMessageId);
            }
            for (const Account& account : snapshot.accounts) {
                // An account without an id has nothing to look its signature up by.
                if (account.id) {
                    snapshot.signatures[*account.id] = stored.signature(*account.id);
                }
            }
            return snapshot;
        },
        [this, target, done = std::move(done)](const AsyncResult<std::optional<ComposeSnapshot>>& result) {
            if (!target) {
                return;
            }
            if (!result.succeeded()) {
                Log::error("compose", "Utkastet kunde inte läsas: " + Log::describe(result.error()));
            }
            // The store is checked again because it may have been closed while the read was
            // running.
            if (!result.succeeded() || !result.value() || !context_.state().store()) {
                done(nullptr);
                return;
            }
            auto backend = std::make_unique<SessionBackend>(*result.value(), context_, *this, starter_);
            auto session = std::make_unique<ComposeSession>(std::move(backend));
            // An invalid session is destroyed here and the caller just sees null.
            done(session->valid() ? std::move(session) : nullptr);
        });
}

// A missing store is reported through the callback as a failure, before write() returns, so
// callers handle it like any other failed write.
void ComposeSessions::write(Write work, std::function<void(const AsyncResult<std::int64_t>&)> done)
{
    const MailStore* store = context_.store();
    if (!store) {
        done(AsyncResult<std::int64_t>::failure(std::make_exception_ptr(std::runtime_error("store not open"))));
        return;
    }
    postWork<std::int64_t>(
        work_, this,
        [store = *store, work = std::move(work)](std::stop_token) {
            StoredCompose stored(store);
            return work(stored);
        },
        std::move(done));
}

}  // namespace corvane
