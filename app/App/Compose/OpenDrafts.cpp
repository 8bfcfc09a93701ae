/*
 * Reads the drafts being written from the store on a worker, either just to count them or to hand
 * them out. refresh() runs on each mailChanged signal and keeps the number current, while titles()
 * builds on drafts() and turns its answer into menu entries. Each read takes its own copy of the
 * store along to the worker.
 */
#include "App/Compose/OpenDrafts.h"

#include "App/AppContext.h"
#include "App/PostedWork.h"
#include "Compose/Draft.h"
#include "Compose/DraftStore.h"
#include "Platform/Log.h"
#include "Storage/MailStore.h"

#include <QPointer>

namespace corvane {

OpenDrafts::OpenDrafts(AppContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
{
    connect(&context_, &AppContext::mailChanged, this, &OpenDrafts::refresh);
}

OpenDrafts::~OpenDrafts()
{
    shutdown();
}

void OpenDrafts::shutdown()
{
    work_.cancel();
}

void OpenDrafts::refresh()
{
    const MailStore* store = context_.store();
    if (!store) {
        return;
    }
    postWork<std::int64_t>(
        work_, this,
        [store = *store](std::stop_token) { return static_cast<std::int64_t>(DraftStore(store).openDrafts().size()); },
        [this](const AsyncResult<std::int64_t>& result) {
            if (!result.succeeded()) {
                Log::warning("compose", "Utkasten kunde inte räknas: " + Log::describe(result.error()));
                return;
            }
            // mailChanged can come for reasons that have nothing to do with drafts, so listeners
            // are told only when the number differs.
            if (result.value() != count_) {
                count_ = result.value();
                emit countChanged();
            }
        });
}

void OpenDrafts::drafts(QObject* receiver, std::function<void(std::vector<Draft>)> done)
{
    const MailStore* store = context_.store();
    if (!store) {
        // Answers inside the call, before drafts() returns.
        done({});
        return;
    }
    QPointer<QObject> target(receiver ? receiver : this);
    postWork<std::vector<Draft>>(
        work_, this, [store = *store](std::stop_token) { return DraftStore(store).openDrafts(); },
        [target, done = std::move(done)](const AsyncResult<std::vector<Draft>>& result) {
            if (target) {
                // A failed read looks the same to the receiver as having no drafts, and it is not
                // logged here.
                done(result.succeeded() ? result.value() : std::vector<Draft>());
            }
        });
}

void OpenDrafts::titles(QObject* receiver, std::function<void(std::vector<Title>)> done)
{
    drafts(receiver, [done = std::move(done)](std::vector<Draft> drafts) {
        std::vector<Title> titles;
        for (const Draft& draft : drafts) {
            // A title needs an id for the menu to open the draft by, so a draft without one is
            // left out.
            if (draft.id) {
                const QString subject = QString::fromStdString(draft.subject);
                titles.push_back({*draft.id, subject.isEmpty() ? qtTrId("compose.noSubject") : subject});
            }
        }
        done(std::move(titles));
    });
}

}  // namespace corvane
