#include "Ingestion/Ingestion.h"

#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Storage/MailboxCounters.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"
#include "Queue/QueueStore.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <unordered_map>
#include <utility>

namespace corvane {

namespace {

// The path without its last level, empty levels ignored: "A//B" and "/A/B/" both give "A".
std::string parentPath(std::string_view path)
{
    std::vector<std::string_view> components;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto component = path.substr(0, slash);
        if (!component.empty()) {
            components.push_back(component);
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    std::string parent;
    for (std::size_t index = 0; index + 1 < components.size(); ++index) {
        if (!parent.empty()) {
            parent += '/';
        }
        parent += components[index];
    }
    return parent;
}

std::string jsonArray(const std::vector<std::int64_t>& ids)
{
    return StoredForms::writeJson(nlohmann::json(ids));
}

// Messages of the account that were in the vanished mailboxes and are in no mailbox now.
struct Orphan {
    std::int64_t id;
    std::optional<std::int64_t> threadId;
};

std::vector<Orphan> unlinkedMessages(
    Connection& db, std::int64_t accountId, const std::vector<std::int64_t>& candidates)
{
    Statement statement = db.prepare(R"sql(
        SELECT m.id, m.thread_id FROM message m
        WHERE m.account_id = ? AND m.id IN (SELECT value FROM json_each(?))
          AND NOT EXISTS (SELECT 1 FROM message_mailbox mm WHERE mm.message_id = m.id)
    )sql");
    statement.bindAll(accountId, jsonArray(candidates));
    std::vector<Orphan> orphans;
    while (statement.step()) {
        orphans.push_back(Orphan{statement.columnInt64(0), statement.optionalInt64(1)});
    }
    return orphans;
}

}  // namespace

std::map<std::string, std::int64_t> Ingestion::syncMailboxes(
    std::int64_t accountId, const std::vector<Mailbox>& mailboxes, bool nestByPath) const
{
    // A new mailbox starts with the server's counts, and may take the id of a deleted one.
    struct ForgetCounters {
        MailboxCounters& counters;
        ~ForgetCounters() { counters.forgetAll(); }
    } forgetCounters{store_.database()->mailboxCounters()};
    return store_.database()->writer().write([&](Connection& db) {
        std::unordered_map<std::string, Mailbox> index;
        for (Mailbox& stored : fetchAll<Mailbox>(db, "SELECT * FROM mailbox WHERE account_id = ?", accountId)) {
            std::string remoteId = stored.remoteId;
            index.emplace(std::move(remoteId), std::move(stored));
        }
        std::set<std::string> listed;
        for (const Mailbox& mailbox : mailboxes) {
            listed.insert(mailbox.remoteId);
        }

        std::vector<std::int64_t> vanished;
        for (const auto& [remoteId, stored] : index) {
            if (!listed.contains(remoteId)) {
                vanished.push_back(*stored.id);
            }
        }

        std::vector<std::int64_t> unlinkCandidates;
        if (!vanished.empty()) {
            // The parent_id cascade would take a listed mailbox down with its vanished parent, and
            // re-saving it under its old parent would then break the foreign key: detach such
            // survivors first. Nesting gives them their parent again below.
            const std::set<std::int64_t> vanishedIds(vanished.begin(), vanished.end());
            for (auto& [remoteId, stored] : index) {
                if (listed.contains(remoteId) && stored.parentId && vanishedIds.contains(*stored.parentId)) {
                    stored.parentId.reset();
                    db.execute("UPDATE mailbox SET parent_id = NULL WHERE id = ?", *stored.id);
                }
            }

            Statement linked = db.prepare(
                "SELECT DISTINCT message_id FROM message_mailbox WHERE mailbox_id IN (SELECT value FROM json_each(?))");
            linked.bind(1, jsonArray(vanished));
            while (linked.step()) {
                unlinkCandidates.push_back(linked.columnInt64(0));
            }

            Statement remove = db.prepare("DELETE FROM mailbox WHERE id = ?");
            for (const std::int64_t id : vanished) {
                remove.reset();
                remove.bind(1, id);
                remove.run();
            }
            std::erase_if(index, [&](const auto& entry) { return !listed.contains(entry.first); });
        }

        // Input order, each remote id once (its last save wins), for the parent map and nesting.
        std::vector<std::string> order;
        std::set<std::string> ordered;
        for (std::size_t position = 0; position < mailboxes.size(); ++position) {
            const Mailbox& input = mailboxes[position];
            if (ordered.insert(input.remoteId).second) {
                order.push_back(input.remoteId);
            }
            const auto stored = index.find(input.remoteId);
            Mailbox mailbox = stored != index.end() ? stored->second : input;
            if (stored == index.end()) {
                // A new remote id is a new row; an id the engine left in the record could name
                // another mailbox's row, which the save would overwrite.
                mailbox.id.reset();
            }
            mailbox.name = input.name;
            mailbox.path = input.path;
            mailbox.role = input.role;
            mailbox.isLabel = input.isLabel;
            mailbox.sortOrder = static_cast<std::int64_t>(position);
            corvane::save(db, mailbox);
            index.insert_or_assign(input.remoteId, std::move(mailbox));
        }

        // When two mailboxes share a path, the first listed one is the parent of its children.
        std::unordered_map<std::string, std::int64_t> idsByPath;
        for (const std::string& remoteId : order) {
            const Mailbox& mailbox = index.at(remoteId);
            idsByPath.emplace(mailbox.path, *mailbox.id);
        }
        for (const std::string& remoteId : order) {
            Mailbox& mailbox = index.at(remoteId);
            if (!nestByPath && !mailbox.isLabel) {
                continue;
            }
            const std::string parent = parentPath(mailbox.path);
            std::optional<std::int64_t> parentId;
            if (!parent.empty()) {
                if (const auto found = idsByPath.find(parent); found != idsByPath.end()) {
                    parentId = found->second;
                }
            }
            if (parentId != mailbox.parentId) {
                mailbox.parentId = parentId;
                update(db, mailbox);
            }
        }

        // A folder deleted by another client leaves its messages in no mailbox, where no list
        // shows them and no later sync reaches them: they go too, unless a queued action still
        // names them (it must run first).
        if (!unlinkCandidates.empty()) {
            const auto orphans = unlinkedMessages(db, accountId, unlinkCandidates);
            if (!orphans.empty()) {
                const std::set<std::int64_t> queued = QueueStore::messagesWithQueuedActions(db, accountId);
                std::set<std::int64_t> threads;
                Statement remove = db.prepare("DELETE FROM message WHERE id = ?");
                for (const Orphan& orphan : orphans) {
                    if (queued.contains(orphan.id)) {
                        continue;
                    }
                    remove.reset();
                    remove.bind(1, orphan.id);
                    remove.run();
                    if (orphan.threadId) {
                        threads.insert(*orphan.threadId);
                    }
                }
                MessageStore::recountThreads(db, threads);
            }
        }

        std::map<std::string, std::int64_t> ids;
        for (const auto& [remoteId, mailbox] : index) {
            ids.emplace(remoteId, *mailbox.id);
        }
        return ids;
    });
}

std::map<std::string, std::int64_t> Ingestion::mailboxIdsByRemoteId(std::int64_t accountId) const
{
    return store_.database()->reader().read([&](Connection& db) {
        Statement statement = db.prepare("SELECT remote_id, id FROM mailbox WHERE account_id = ?");
        statement.bind(1, accountId);
        std::map<std::string, std::int64_t> ids;
        while (statement.step()) {
            ids.emplace(statement.columnText(0), statement.columnInt64(1));
        }
        return ids;
    });
}

std::optional<Mailbox> Ingestion::mailbox(std::int64_t accountId, MailboxRole role) const
{
    return store_.database()->reader().read([&](Connection& db) {
        return fetchOne<Mailbox>(
            db, "SELECT * FROM mailbox WHERE account_id = ? AND role = ? ORDER BY id LIMIT 1", accountId, role);
    });
}

}  // namespace corvane
