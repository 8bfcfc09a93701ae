/*
 * Runs the sync passes of a Gmail account: sync chooses between the changes since the stored
 * history id and a full listing, and falls back to the listing when the server has dropped that
 * history. Both kinds of pass gather message ids, refresh the labels before any message is
 * fetched, re-read the metadata of those ids and delete the ones found missing. The history id is
 * saved as the last write of either pass, so a pass that throws leaves the old one in place and
 * its work is repeated next time. A successful pass then clears the account's problem.
 */
#include "Providers/Gmail/GmailSync.h"

#include "CoreModel/SyncState.h"
#include "Ingestion/Ingestion.h"
#include "Providers/Gmail/GmailError.h"
#include "Providers/Gmail/GmailMapping.h"
#include "Providers/PageTrail.h"

#include <algorithm>
#include <set>
#include <utility>

namespace corvane {

namespace {

// The most references one list page may ask for.
constexpr int listPageLimit = 500;
// A listing pass needs a page or two for its ids; a thousand history pages hold half a million
// changes. Beyond these the server is looping.
constexpr std::size_t mostListPages = 100;
constexpr std::size_t mostHistoryPages = 1'000;

// A send-as address Gmail lets the account send from.
bool usable(const GmailSendAs& entry)
{
    // The primary address counts whatever its status, and so does an entry without a status. An
    // alias with any status other than "accepted" is left out.
    return entry.isPrimary.value_or(false) || !entry.verificationStatus || *entry.verificationStatus == "accepted";
}

}  // namespace

GmailSync::GmailSync(std::int64_t accountId, MailStore store, GmailAPI api, int initialMessageLimit, int concurrency)
    : accountId_(accountId)
    , store_(std::move(store))
    , api_(std::move(api))
    , initialMessageLimit_(std::max(initialMessageLimit, 1))
    , concurrency_(std::max(concurrency, 1))
{
}

void GmailSync::followPage(PageTrail& trail, const std::optional<std::string>& token)
{
    // No token means the last page was reached, which is a normal end.
    if (token && !trail.follow(*token)) {
        throw GmailError::invalidResponse();
    }
}

void GmailSync::recordReauthorisation() const
{
    Ingestion(store_).setProblem(AccountProblem::reauthRequired, accountId_);
}

SyncResult GmailSync::sync(std::stop_token stop)
{
    return authorised([&] {
        const std::optional<SyncState> state = Ingestion(store_).accountSyncState(accountId_);
        SyncResult result;
        if (state && state->gmailHistoryId) {
            try {
                result = incremental(*state->gmailHistoryId, *state, stop);
            } catch (const GmailError& error) {
                // Every other failure leaves the pass as it is, unauthorized included, which
                // authorised then records. Nothing has been written when the history requests
                // fail, since incremental reads all pages before it touches the store.
                if (error.kind() != GmailError::Case::historyExpired) {
                    throw;
                }
                result = fullSync(stop);
            }
        } else {
            result = fullSync(stop);
        }
        // Reached only when the pass did not throw, so a failed one leaves a recorded problem
        // standing.
        Ingestion(store_).setProblem(std::nullopt, accountId_);
        return result;
    });
}

SyncResult GmailSync::fullSync(std::stop_token stop)
{
    // Read before anything is listed, so the next incremental pass also covers what changes meanwhile.
    const std::string historyId = api_.profile(stop).historyId;
    // Comes before the messages, because their labels are matched against the mailboxes already
    // stored.
    refreshLabelsAndIdentities(stop);

    const std::vector<std::string> ids = collectMessageIds(stop);
    std::int64_t updated = fetchAndApply(ids, stop);
    const auto [reread, deleted] = reconcileUnlisted(ids, stop);
    updated += reread;

    const Ingestion ingestion(store_);
    // The stored row is taken as the base so that its other fields survive; the first sync of an
    // account starts from an empty one.
    SyncState state = ingestion.accountSyncState(accountId_).value_or(SyncState{.accountId = accountId_});
    const auto now = store_.clock().now();
    state.gmailHistoryId = historyId;
    state.lastFullSyncAt = now;
    state.lastSyncAt = now;
    ingestion.saveAccountSyncState(state);
    return SyncResult{.full = true, .updated = updated, .deleted = deleted};
}

// Lists the inbox first, so its messages get their place before the rest of the mail fills what is
// left. With a limit of 300 and 120 inbox ids, a first page of all mail that repeats those 120
// among its 300 adds 180 and ends the listing.
std::vector<std::string> GmailSync::collectMessageIds(std::stop_token stop) const
{
    const auto limit = static_cast<std::size_t>(initialMessageLimit_);
    const int pageSize = std::min(initialMessageLimit_, listPageLimit);
    std::set<std::string, std::less<>> seen;
    std::vector<std::string> ids;
    for (const std::vector<std::string>& labels : {std::vector<std::string>{inboxLabel}, std::vector<std::string>{}}) {
        std::optional<std::string> pageToken;
        // A new trail for each of the two listings, as their page tokens are unrelated.
        PageTrail trail(mostListPages);
        do {
            auto [references, next] = api_.listMessages(labels, std::nullopt, pageSize, pageToken, stop);
            for (const GmailMessageRef& reference : references) {
                if (seen.insert(reference.id).second) {
                    ids.push_back(reference.id);
                }
            }
            pageToken = std::move(next);
            // The token is checked only if it will be used: once enough ids are collected, a bad
            // one does no harm.
            if (ids.size() < limit) {
                followPage(trail, pageToken);
            }
        } while (pageToken && ids.size() < limit);
        if (ids.size() >= limit) {
            break;
        }
    }
    // The last page can overshoot. A limit of 1200 is read in pages of 500, so three full pages
    // give 1500 ids and the last 300 are cut.
    if (ids.size() > limit) {
        ids.resize(limit);
    }
    return ids;
}

std::pair<std::int64_t, std::int64_t> GmailSync::reconcileUnlisted(
    const std::vector<std::string>& listed, std::stop_token stop) const
{
    // As many as the listing took, the newest first: a large mirror whose history expired costs
    // one more listing's worth of requests, not one for every message it holds. Older ones stay
    // as they are until the history names them again.
    const Ingestion ingestion(store_);
    const std::set<std::string, std::less<>> listedIds(listed.begin(), listed.end());
    const auto bound = static_cast<std::size_t>(initialMessageLimit_);
    std::vector<std::string> unlisted;
    // At most listedIds.size() of the ids asked for can be listed ones, so `bound` others remain
    // if the store has that many. With 300 listed and a limit of 300 it asks for 600.
    for (std::string& id :
        ingestion.newestRemoteIds(accountId_, static_cast<std::int64_t>(bound + listedIds.size()))) {
        if (unlisted.size() < bound && !listedIds.contains(id)) {
            unlisted.push_back(std::move(id));
        }
    }
    std::vector<std::string> missing;
    const std::int64_t applied = fetchAndApply(unlisted, missing, stop);
    if (!missing.empty()) {
        ingestion.deleteRemoteMessages(accountId_, missing);
    }
    return {applied, static_cast<std::int64_t>(missing.size())};
}

// Reduces the history to two groups of ids, deleted and changed, and does not replay it. Each
// changed message is then read once in its present state, however many records name it.
SyncResult GmailSync::incremental(const std::string& historyId, const SyncState& state, std::stop_token stop)
{
    std::set<std::string, std::less<>> deleted;
    std::set<std::string, std::less<>> changedSet;
    std::vector<std::string> changed;
    std::string lastHistoryId;
    std::optional<std::string> pageToken;
    PageTrail trail(mostHistoryPages);
    do {
        // Each page is asked for with the same starting id; only the page token moves on.
        GmailHistoryPage page = api_.history(historyId, pageToken, stop);
        for (const GmailHistoryRecord& record : page.history.value_or(std::vector<GmailHistoryRecord>{})) {
            for (const auto& change :
                record.messagesDeleted.value_or(std::vector<GmailHistoryRecord::MessageChange>{})) {
                deleted.insert(change.message.id);
            }
            for (const auto* list : {&record.messagesAdded, &record.labelsAdded, &record.labelsRemoved}) {
                for (const auto& change : list->value_or(std::vector<GmailHistoryRecord::MessageChange>{})) {
                    if (changedSet.insert(change.message.id).second) {
                        changed.push_back(change.message.id);
                    }
                }
            }
        }
        // Overwritten by each page, so the id of the last page is the one stored.
        lastHistoryId = std::move(page.historyId);
        pageToken = std::move(page.nextPageToken);
        followPage(trail, pageToken);
    } while (pageToken);

    refreshLabels(stop);

    // Has to wait for the whole history, since a message changed on one page may be deleted on a
    // later one. Such a message is not fetched.
    std::erase_if(changed, [&](const std::string& id) { return deleted.contains(id); });
    // Begins with the deletions from the history; fetchAndApply appends ids that have vanished
    // since. The two cannot overlap, because deleted ids were just taken out of `changed`.
    std::vector<std::string> missing(deleted.begin(), deleted.end());
    const std::int64_t updated = fetchAndApply(changed, missing, stop);
    const Ingestion ingestion(store_);
    if (!missing.empty()) {
        ingestion.deleteRemoteMessages(accountId_, missing);
    }
    SyncState next = state;
    // Changes made while the messages were being fetched come after this id, so the next pass
    // names them again and re-reads them.
    next.gmailHistoryId = lastHistoryId;
    next.lastSyncAt = store_.clock().now();
    ingestion.saveAccountSyncState(next);
    return SyncResult{.full = false, .updated = updated, .deleted = static_cast<std::int64_t>(missing.size())};
}

void GmailSync::refreshLabels(std::stop_token stop) const
{
    Ingestion(store_).syncMailboxes(accountId_, GmailMapping::mailboxes(api_.labels(stop), accountId_), false);
}

void GmailSync::refreshLabelsAndIdentities(std::stop_token stop) const
{
    refreshLabels(stop);
    const Ingestion ingestion(store_);
    const std::optional<Account> account = ingestion.account(accountId_);
    std::vector<Identity> identities;
    for (const GmailSendAs& entry : api_.sendAs(stop)) {
        if (usable(entry)) {
            identities.push_back(Identity{.accountId = accountId_,
                .email = entry.sendAsEmail,
                .name = entry.displayName.value_or(""),
                .isDefault = entry.isDefault.value_or(false),
                .source = IdentitySource::provider});
        }
    }
    // With no usable send-as address, the account's own address becomes the default identity, so
    // that replacing the list does not leave the account without a sender.
    if (identities.empty() && account) {
        identities.push_back(Identity{
            .accountId = accountId_, .email = account->email, .isDefault = true, .source = IdentitySource::provider});
    }
    ingestion.replaceProviderIdentities(accountId_, std::move(identities));
}

}  // namespace corvane
