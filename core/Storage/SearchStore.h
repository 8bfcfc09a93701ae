#pragma once

#include "CoreModel/MessageSummary.h"
#include "Storage/SearchQuery.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

class Connection;
class DatabasePool;

// The search over the index and the messages, in message list rows.
class SearchStore {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    struct SearchScope {
        // Nothing searches every message of every account.
        std::optional<std::int64_t> mailboxId;

        static SearchScope allAccounts() { return {}; }
        static SearchScope mailbox(std::int64_t id) { return {id}; }

        friend bool operator==(const SearchScope&, const SearchScope&) = default;
    };

    // The text parsed in the process's time zone, searched in all accounts.
    static std::vector<MessageSummary> search(Connection& db, std::string_view text, std::int64_t limit, TimePoint now);
    // One statement over the index (best match and newest first) or, for attachment and date
    // filters alone, over the messages (newest first); at most limit rows, each message once.
    // The ranking's age term counts from now. Idle readers of `readers`, the pool `db` reads
    // from, read ahead the pages the search will need (see ReadsAhead).
    static std::vector<MessageSummary> search(Connection& db, const SearchQuery& query, const SearchScope& scope,
        std::int64_t limit, TimePoint now, DatabasePool* readers = nullptr);
};

}  // namespace corvane
