/*
 * Connects the compose objects to the application model and hands new drafts to them. Starting
 * builds the three objects and joins their signals, so that a created draft or a change among the
 * pending sends refreshes the open drafts. Stopping runs in the other direction, and a draft asked
 * for before start-up is answered with nothing.
 */
#include "App/AppModel.h"

namespace corvane {

void AppModel::startComposing(const MailStore& store)
{
    // mail_ must already be set, since it is dereferenced below.
    openDrafts_ = new OpenDrafts(store, this);
    draftStarter_ = new DraftStarter(store, *mail_, dataDirectory_, this);
    pendingSends_ = new PendingSends(
        store, *mail_, environment_.clock, [this](std::int64_t id) { return account(id); }, this);
    connect(openDrafts_, &OpenDrafts::countChanged, this, &AppModel::openDraftCountChanged);
    connect(draftStarter_, &DraftStarter::draftCreated, openDrafts_, &OpenDrafts::refresh);
    connect(pendingSends_, &PendingSends::draftsChanged, openDrafts_, &OpenDrafts::refresh);
    connect(pendingSends_, &PendingSends::noticeRequested, this,
        [this](const QString& text) { show(text, Notice::Style::failure); });
    openDrafts_->refresh();
}

void AppModel::stopComposing()
{
    // The open drafts go last because the other two signal into their refresh.
    if (pendingSends_) {
        pendingSends_->shutdown();
    }
    if (draftStarter_) {
        draftStarter_->shutdown();
    }
    if (openDrafts_) {
        openDrafts_->shutdown();
    }
}

void AppModel::newDraft(
    ComposeKind kind, std::optional<std::int64_t> parentId, QObject* receiver, DraftStarter::Done done)
{
    // Here done runs before this call returns, and receiver is not used.
    if (!draftStarter_ || !readyStore()) {
        done(std::nullopt);
        return;
    }
    NewDraft::Request request{.kind = kind, .parentId = parentId, .preferredAccountId = viewedAccountId()};
    for (const AccountTree& tree : accountTrees_) {
        request.accounts.push_back(tree.account);
    }
    draftStarter_->newDraft(std::move(request), receiver, std::move(done));
}

}  // namespace corvane
