/*
 * Keeps the sidebar's values in step with the database and signals what changed. A state change of
 * the context leads to observe(), which starts a repeated SidebarSnapshot read; delivered() sorts
 * each outcome by phase, and apply() copies a good snapshot into the fields. The lookups search
 * the account trees last applied and never query the store. shutdown() ends this for good.
 */
#include "App/SidebarState.h"

#include "App/AppContext.h"
#include "App/FieldAssignment.h"
#include "App/LiveQuery.h"
#include "App/ObservedRead.h"
#include "App/SidebarSnapshot.h"
#include "Storage/MailStore.h"

namespace corvane {

SidebarState::SidebarState(AppContext& context, QObject* parent)
    : QObject(parent)
    , context_(context)
{
    connect(&context, &AppContext::stateChanged, this, &SidebarState::observe);
}

// Defined here because the header only declares LiveQuery, and unique_ptr needs the complete type
// to delete it.
SidebarState::~SidebarState() = default;

void SidebarState::shutdown()
{
    // Set as well as the reset: with `observation_` empty, the next stateChanged would otherwise
    // start a new observation.
    stopped_ = true;
    observation_.reset();
}

void SidebarState::observe()
{
    // Once: the observation outlives a failed read and tries again by itself.
    const MailStore* store = context_.state().store();
    if (observation_ || stopped_ || !store) {
        return;
    }
    // The read captures the clock rather than `this` and asks it for the time on every run, so
    // scheduled sends are counted against the moment of that read, not the start of the
    // observation.
    observation_ = observedRead<SidebarSnapshot>(
        store->database(),
        [clock = context_.clock()](Connection& db) { return SidebarSnapshot::read(db, clock->now()); },
        context_.clock(), "sidopanelen");
    connect(observation_.get(), &Observation::changed, this, &SidebarState::delivered);
}

void SidebarState::delivered()
{
    switch (observation_->phase()) {
    case Observation::Phase::loading:
        return;
    case Observation::Phase::failed:
        context_.storeFailed(observation_->failure());
        return;
    case Observation::Phase::ready:
        context_.storeReadable();
        apply(*observation_->value());
        return;
    }
}

// Each signal goes out as soon as its own field is set, so a listener to flaggedCountChanged may
// still see the old account trees. Code that needs values that belong together waits for
// applied(), which comes last.
void SidebarState::apply(const SidebarSnapshot& snapshot)
{
    if (assign(flaggedCount_, snapshot.flaggedCount)) {
        emit flaggedCountChanged();
    }
    if (assign(screenerPendingCount_, snapshot.screenerPendingCount)) {
        emit screenerPendingCountChanged();
    }
    setScreenerInUse(snapshot.screenerInUse);
    if (assign(accountTrees_, snapshot.accountTrees)) {
        emit accountTreesChanged();
    }
    if (assign(unifiedUnreadCount_, snapshot.unifiedUnreadCount)) {
        emit unifiedUnreadCountChanged();
    }
    // Observers of the queue hear of every run, also one that changed nothing.
    queueSummary_ = snapshot.queueSummary;
    emit queueSummaryChanged();
    if (assign(snoozedCount_, snapshot.snoozedCount)) {
        emit snoozedCountChanged();
    }
    if (assign(scheduledCount_, snapshot.scheduledCount)) {
        emit scheduledCountChanged();
    }
    emit applied();
}

// Also open to callers outside apply(); a value set that way lasts until the next snapshot
// overwrites it.
void SidebarState::setScreenerInUse(bool inUse)
{
    if (assign(screenerInUse_, inUse)) {
        emit screenerInUseChanged();
    }
}

std::vector<Mailbox> SidebarState::favorites() const
{
    std::vector<Mailbox> favorites;
    for (const AccountTree& tree : accountTrees_) {
        for (const Mailbox& mailbox : tree.mailboxes) {
            if (mailbox.isFavorite) {
                favorites.push_back(mailbox);
            }
        }
    }
    return favorites;
}

std::optional<Account> SidebarState::account(std::int64_t id) const
{
    for (const AccountTree& tree : accountTrees_) {
        if (tree.account.id == id) {
            return tree.account;
        }
    }
    return std::nullopt;
}

std::optional<Mailbox> SidebarState::mailbox(std::int64_t id) const
{
    for (const AccountTree& tree : accountTrees_) {
        for (const Mailbox& mailbox : tree.mailboxes) {
            // A mailbox without an id matches no number, so it is never found here.
            if (mailbox.id == id) {
                return mailbox;
            }
        }
    }
    return std::nullopt;
}

}  // namespace corvane
