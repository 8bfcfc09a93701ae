#pragma once

#include "CoreModel/Message.h"
#include "Storage/MailStore.h"
#include "Storage/SearchDocument.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

class Connection;

// Local flag updates, the thread counters, settings and bulk writers of messages.
class MessageStore {
public:
    struct BatchItem {
        Message message;
        std::vector<std::int64_t> mailboxIds;
        std::optional<SearchDocument> document;
    };

    explicit MessageStore(MailStore store);

    void setSeen(std::int64_t messageId, bool seen) const;
    void setFlagged(std::int64_t messageId, bool flagged) const;
    // Sets each thread's counts and last date from its messages; deletes a thread left empty.
    static void recountThreads(Connection& db, const std::set<std::int64_t>& ids);
    // The mailboxes the message is linked to.
    static std::set<std::int64_t> mailboxIds(Connection& db, std::int64_t messageId);
    std::optional<std::string> setting(const std::string& key) const;
    void setSetting(const std::string& key, const std::string& json) const;
    std::optional<Message> message(std::int64_t id) const;
    static std::optional<Message> message(Connection& db, std::int64_t id);
    void deleteMessage(std::int64_t id) const;
    // Saves the message and replaces its folder links with one per listed mailbox, each with the
    // UID the map gives for it (none when absent).
    Message save(Message message, const std::vector<std::int64_t>& mailboxIds,
        const std::map<std::int64_t, std::int64_t>& uids) const;
    // Inserts every item's message with its links (and search entry), all or none; returns the
    // new ids in the items' order.
    std::vector<std::int64_t> insertBatch(const std::vector<BatchItem>& items) const;

private:
    MailStore store_;
};

}  // namespace corvane
