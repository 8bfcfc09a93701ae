// The Graph engine's mirror: the folder list, categories and identities, and the delta pass of
// each folder.
#include "Providers/Graph/GraphSync.h"

#include "Ingestion/Ingestion.h"
#include "Platform/CancellationError.h"
#include "Platform/ParsedURL.h"
#include "Platform/Unicode.h"
#include "Providers/Graph/GraphDeltaPager.h"
#include "Providers/Graph/GraphMapping.h"

#include <algorithm>
#include <map>
#include <utility>

namespace corvane {

namespace {

// Marks an alias among the user's proxy addresses; "SMTP:" marks the primary address.
constexpr std::string_view aliasPrefix = "smtp:";
// Pages of 100 fetched while a write runs; also the most one write takes.
constexpr std::size_t pagesAheadOfWrites = 10;
// A million changes of one folder in one pass; beyond that the server is looping.
constexpr std::size_t mostDeltaPages = 10'000;

bool isCategory(std::string_view remoteId)
{
    return remoteId.starts_with(GraphMapping::categoryPrefix);
}

}  // namespace

GraphSync::GraphSync(std::int64_t accountId, MailStore store, GraphAPI api, int initialWindowDays)
    : accountId_(accountId)
    , store_(std::move(store))
    , api_(std::move(api))
    , initialWindow_(std::chrono::duration_cast<Clock::Duration>(std::chrono::days(initialWindowDays)))
{
}

void GraphSync::recordProblem(const GraphError& error) const
{
    if (error.kind() == GraphError::Case::unauthorized) {
        Ingestion(store_).setProblem(AccountProblem::reauthRequired, accountId_);
    } else if (error.kind() == GraphError::Case::adminConsentRequired) {
        Ingestion(store_).setProblem(AccountProblem::adminConsentRequired, accountId_);
    }
}

SyncResult GraphSync::sync(std::stop_token stop)
{
    return guarded([&] {
        const Ingestion ingestion(store_);
        SyncResult result{.full = !ingestion.accountSyncState(accountId_)};
        refreshFoldersAndIdentities(stop);
        deleteLeftoverDrafts(stop);

        std::vector<std::pair<std::string, std::int64_t>> folders;
        for (const auto& [remoteId, mailboxId] : ingestion.mailboxIdsByRemoteId(accountId_)) {
            if (!isCategory(remoteId)) {
                folders.emplace_back(remoteId, mailboxId);
            }
        }
        // By the folders' opaque ids: no folder goes first for its role.
        std::sort(folders.begin(), folders.end());
        for (const auto& [remoteId, mailboxId] : folders) {
            result.updated += syncFolder(remoteId, mailboxId, stop).updated;
        }
        // Only now: a message that left one folder may have turned up in another one.
        result.deleted = ingestion.deleteMessagesWithoutFolder(accountId_);

        SyncState state = ingestion.accountSyncState(accountId_).value_or(SyncState{.accountId = accountId_});
        const auto now = store_.clock().now();
        if (result.full) {
            state.lastFullSyncAt = now;
        }
        state.lastSyncAt = now;
        ingestion.saveAccountSyncState(state);
        ingestion.setProblem(std::nullopt, accountId_);
        return result;
    });
}

void GraphSync::refreshFoldersAndIdentities(std::stop_token stop)
{
    guarded([&] {
        const GraphUser user = api_.me(stop);
        std::map<std::string, MailboxRole, std::less<>> roles;
        for (const auto& [name, role] : GraphMapping::wellKnown()) {
            if (const std::optional<GraphFolder> folder = api_.wellKnownFolder(name, stop)) {
                roles[folder->id] = role;
            }
        }
        std::set<std::string, std::less<>> hidden;
        if (const std::optional<GraphFolder> outbox = api_.wellKnownFolder(outboxName, stop)) {
            hidden.insert(outbox->id);
        }
        const std::vector<GraphFolder> folders = api_.allFolders(stop);

        const Ingestion ingestion(store_);
        std::vector<GraphCategory> categories;
        try {
            categories = api_.masterCategories(stop);
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception&) {
            // Whatever kept the list from us (an answer, the network), the categories stored
            // before stand: dropping their mailboxes would take every message's category links
            // with them until the next refresh. Only a stop ends the refresh here.
            if (stop.stop_requested()) {
                throw;
            }
            for (const auto& [remoteId, mailboxId] : ingestion.mailboxIdsByRemoteId(accountId_)) {
                if (isCategory(remoteId)) {
                    categories.push_back(
                        GraphCategory{.displayName = remoteId.substr(GraphMapping::categoryPrefix.size())});
                }
            }
        }
        ingestion.syncMailboxes(
            accountId_, GraphMapping::mailboxes(folders, roles, hidden, categories, accountId_), true);

        const std::optional<Account> account = ingestion.account(accountId_);
        ingestion.replaceProviderIdentities(accountId_, identities(user, account ? account->email : "", accountId_));
    });
}

std::vector<Identity> GraphSync::identities(
    const GraphUser& user, const std::string& accountEmail, std::int64_t accountId)
{
    std::string primary = accountEmail;
    if (user.mail && !user.mail->empty()) {
        primary = *user.mail;
    } else if (user.userPrincipalName) {
        primary = *user.userPrincipalName;
    }
    const std::string name = user.displayName.value_or("");
    std::vector<Identity> list{Identity{.accountId = accountId, .email = primary, .name = name, .isDefault = true}};
    const std::string primaryFolded = Unicode::lowercasedOrAscii(primary);
    for (const std::string& entry : user.proxyAddresses.value_or(std::vector<std::string>{})) {
        if (!entry.starts_with(aliasPrefix)) {
            continue;
        }
        const std::string alias = entry.substr(aliasPrefix.size());
        if (Unicode::lowercasedOrAscii(alias) != primaryFolded) {
            list.push_back(Identity{.accountId = accountId, .email = alias, .name = name});
        }
    }
    return list;
}

SyncResult GraphSync::syncFolder(const std::string& remoteId, std::int64_t mailboxId, std::stop_token stop)
{
    return guarded([&] {
        const Ingestion ingestion(store_);
        const std::optional<SyncState> state = ingestion.mailboxSyncState(mailboxId);
        const std::optional<std::string> link = state ? state->graphDeltaLink : std::nullopt;
        const bool continues = link && ParsedURL::parse(*link).has_value();
        const auto startWindow = [&] { return api_.startDelta(remoteId, store_.clock().now() - initialWindow_, stop); };

        SyncResult result{.full = !continues};
        GraphDeltaPage page;
        try {
            page = continues ? api_.delta(*link, stop) : startWindow();
        } catch (const GraphError& error) {
            if (error.kind() != GraphError::Case::deltaExpired) {
                throw;
            }
            ingestion.saveMailboxSyncState(accountId_, mailboxId, std::nullopt);
            page = startWindow();
        }

        const auto now = store_.clock().now();
        std::optional<std::string> deltaLink;
        std::vector<RemoteMessage> records;
        const auto writeRecords = [&] {
            if (!records.empty()) {
                result.updated += static_cast<std::int64_t>(records.size());
                ingestion.applyRemoteMessages(accountId_, std::exchange(records, {}));
            }
        };
        // Every page that arrived while the last write ran goes into the next write.
        GraphDeltaPager pager(std::move(page), [&](const std::string& link) { return api_.delta(link, stop); },
            pagesAheadOfWrites, mostDeltaPages);
        for (std::vector<GraphDeltaPage> pages = pager.take(); !pages.empty(); pages = pager.take()) {
            for (GraphDeltaPage& arrived : pages) {
                std::vector<std::string> removed;
                for (const GraphMessage& message : arrived.messages) {
                    if (message.removed) {
                        removed.push_back(message.id);
                        continue;
                    }
                    records.push_back(RemoteMessage{.message = GraphMapping::message(message, accountId_, now),
                        .remoteThreadId = message.conversationId,
                        .mailboxRemoteIds = GraphMapping::mailboxRemoteIds(message)});
                }
                if (!removed.empty()) {
                    // Only out of this folder: a move shows up as a removal here and an addition
                    // in the target, in either order. The sync deletes what no folder holds at
                    // its end. Earlier pages are written first, so the order of pages holds.
                    writeRecords();
                    result.deleted += ingestion.unlinkFromMailbox(accountId_, removed, mailboxId);
                }
                deltaLink = std::move(arrived.deltaLink);
            }
            writeRecords();
        }
        ingestion.saveMailboxSyncState(accountId_, mailboxId, deltaLink);
        return result;
    });
}

}  // namespace corvane
