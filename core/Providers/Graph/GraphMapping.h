#pragma once

#include "CoreModel/EmailAddress.h"
#include "CoreModel/Mailbox.h"
#include "CoreModel/MailboxRole.h"
#include "CoreModel/Message.h"
#include "Providers/Graph/GraphRecords.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Graph's records turned into the store's. Every mail folder becomes a folder mailbox whose path
// is built from its ancestors' names; every Outlook master category becomes a label mailbox under
// "Categories/"; a message belongs to its parent folder and to one label per category. Pure
// functions, safe from any thread.
namespace corvane::GraphMapping {

// The remote id of a category's label mailbox is this followed by the category's name as Graph
// gives it; folder ids never start with it.
inline constexpr std::string_view categoryPrefix = "category:";
// Where category mailboxes sit in the folder tree.
inline constexpr std::string_view categoriesPath = "Categories/";

// Graph's well-known folder names with the role each gives its folder, in the order they are
// looked up: a later one resolving to the same folder wins.
const std::vector<std::pair<std::string, MailboxRole>>& wellKnown();

// One folder mailbox per folder outside `hidden`, in the folders' order, then one label mailbox
// per category, in order. `roles` maps folder ids to roles (custom when absent); a role folder's
// path is its name, a custom folder's the names of at most 32 ancestors and its own joined by
// "/", so a broken parent chain (a cycle) costs at most 32 steps. Hidden folders still lend their
// names to the paths of the folders under them.
std::vector<Mailbox> mailboxes(const std::vector<GraphFolder>& folders,
    const std::map<std::string, MailboxRole, std::less<>>& roles, const std::set<std::string, std::less<>>& hidden,
    const std::vector<GraphCategory>& categories, std::int64_t accountId);

// The message as the store keeps it; `now` is its date when its received time (or, lacking one,
// its sent time) is missing or unreadable.
Message message(const GraphMessage& message, std::int64_t accountId, std::chrono::system_clock::time_point now);

// The parent folder's id (when given, even empty), then the category mailboxes' remote ids in the
// message's order; duplicates stay.
std::vector<std::string> mailboxRemoteIds(const GraphMessage& message);

// Nothing without an address or with an empty one; the name only when it is neither empty nor
// the address itself.
std::optional<EmailAddress> address(const std::optional<GraphRecipient>& recipient);

}  // namespace corvane::GraphMapping
