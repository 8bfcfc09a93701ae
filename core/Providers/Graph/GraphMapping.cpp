/*
 * Turns parsed Graph records into the store's mailboxes, messages and addresses, keeping no state
 * but the constant role table. For folders, an index by id is built first, so that paths can be
 * found by walking from child to parent. For messages, absent members become defaults and unusable
 * addresses are dropped. Mailboxes and messages meet through remote ids: a message's folder id and
 * prefixed category names have to equal the ids given to the mailboxes, or its links find no
 * target.
 */
#include "Providers/Graph/GraphMapping.h"

#include "MIME/MessageIds.h"
#include "Platform/InternetDateTime.h"

#include <deque>

namespace corvane::GraphMapping {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// Deeper chains come only from a broken folder list; the walk stops there instead of looping.
constexpr int deepestAncestry = 32;

// Collects names from the folder upwards, pushing each ancestor to the front, then joins them. A
// folder "2024" under the top-level folder "Clients" gives "Clients/2024". The views point into
// the caller's folders, which must stay unchanged during the call.
std::string ancestorPath(const GraphFolder& folder, const std::map<std::string_view, const GraphFolder*>& byId)
{
    std::deque<std::string_view> names{folder.displayName};
    std::optional<std::string_view> parent = folder.parentFolderId;
    // The limit counts ancestors, not names: a folder "A" that is its own parent yields "A" 33
    // times, its own name and 32 steps.
    for (int taken = 0; parent && taken < deepestAncestry; ++taken) {
        const auto ancestor = byId.find(*parent);
        // The normal end of the walk: a top-level folder's parent, the mailbox root, is not in the
        // index.
        if (ancestor == byId.end()) {
            break;
        }
        names.push_front(ancestor->second->displayName);
        parent = ancestor->second->parentFolderId;
    }
    // The list holds at least the folder's own name, so front() is valid.
    std::string path(names.front());
    for (auto name = names.begin() + 1; name != names.end(); ++name) {
        path += '/';
        path += *name;
    }
    return path;
}

// An absent list and an empty one both give an empty vector. The result can be shorter than the
// input, because recipients without a usable address are skipped.
std::vector<EmailAddress> addresses(const std::optional<std::vector<GraphRecipient>>& recipients)
{
    std::vector<EmailAddress> result;
    for (const GraphRecipient& recipient : recipients.value_or(std::vector<GraphRecipient>{})) {
        if (std::optional<EmailAddress> mapped = address(recipient)) {
            result.push_back(std::move(*mapped));
        }
    }
    return result;
}

TimePoint date(const GraphMessage& message, TimePoint now)
{
    // The received time when there is one, readable or not; the sent time is never a fallback for it.
    const std::optional<std::string>& text = message.receivedDateTime ? message.receivedDateTime : message.sentDateTime;
    if (!text) {
        return now;
    }
    return InternetDateTime::parse(*text).value_or(now);
}

}  // namespace

const std::vector<std::pair<std::string, MailboxRole>>& wellKnown()
{
    static const std::vector<std::pair<std::string, MailboxRole>> names{{"inbox", MailboxRole::inbox},
        {"sentitems", MailboxRole::sent}, {"drafts", MailboxRole::drafts}, {"deleteditems", MailboxRole::trash},
        {"junkemail", MailboxRole::spam}, {"archive", MailboxRole::archive}};
    return names;
}

std::vector<Mailbox> mailboxes(const std::vector<GraphFolder>& folders,
    const std::map<std::string, MailboxRole, std::less<>>& roles, const std::set<std::string, std::less<>>& hidden,
    const std::vector<GraphCategory>& categories, std::int64_t accountId)
{
    // The first listing of an id wins, hidden folders included.
    std::map<std::string_view, const GraphFolder*> byId;
    // All folders are indexed before any path is built, since a child may be listed ahead of its
    // parent.
    for (const GraphFolder& folder : folders) {
        byId.emplace(folder.id, &folder);
    }
    std::vector<Mailbox> result;
    for (const GraphFolder& folder : folders) {
        if (hidden.contains(folder.id)) {
            continue;
        }
        const auto role = roles.find(folder.id);
        const MailboxRole kind = role == roles.end() ? MailboxRole::custom : role->second;
        // With "Inbox" holding the inbox role, its path is "Inbox" and its custom child "Projects"
        // gets "Inbox/Projects". A role folder nested under another one still gets its bare name.
        std::string path = kind == MailboxRole::custom ? ancestorPath(folder, byId) : folder.displayName;
        result.emplace_back(std::nullopt, accountId, folder.id, folder.displayName, std::move(path), kind, false);
    }
    // A category "Red" gets the remote id "category:Red" and the path "Categories/Red"; the last
    // argument is true here and false for folders.
    for (const GraphCategory& category : categories) {
        result.emplace_back(std::nullopt, accountId, std::string(categoryPrefix) + category.displayName,
            category.displayName, std::string(categoriesPath) + category.displayName, MailboxRole::custom, true);
    }
    return result;
}

Message message(const GraphMessage& message, std::int64_t accountId, TimePoint now)
{
    Message mapped;
    mapped.accountId = accountId;
    mapped.remoteId = message.id;
    if (message.internetMessageId) {
        mapped.messageIdHeader = MessageIds::first(*message.internetMessageId);
    }
    mapped.subject = message.subject.value_or("");
    // A sender with a name but no usable address leaves both fields at their defaults.
    if (std::optional<EmailAddress> sender = address(message.from)) {
        mapped.fromName = std::move(sender->name);
        mapped.fromAddr = std::move(sender->address);
    }
    mapped.to = addresses(message.toRecipients);
    mapped.cc = addresses(message.ccRecipients);
    mapped.bcc = addresses(message.bccRecipients);
    mapped.replyTo = addresses(message.replyTo);
    mapped.date = date(message, now);
    mapped.snippet = message.bodyPreview.value_or("");
    // Without isRead the message counts as seen, while the other flags default to false.
    mapped.isSeen = message.isRead.value_or(true);
    // An absent flag, an absent status, "notFlagged" and "complete" all count as not flagged.
    mapped.isFlagged = message.flag && message.flag->flagStatus == "flagged";
    mapped.isDraft = message.isDraft.value_or(false);
    mapped.hasAttachments = message.hasAttachments.value_or(false);
    return mapped;
}

std::vector<std::string> mailboxRemoteIds(const GraphMessage& message)
{
    std::vector<std::string> ids;
    if (message.parentFolderId) {
        ids.push_back(*message.parentFolderId);
    }
    for (const std::string& category : message.categories.value_or(std::vector<std::string>{})) {
        // Has to use the same prefix as mailboxes(): the category "Red" becomes "category:Red" in
        // both places.
        ids.push_back(std::string(categoryPrefix) + category);
    }
    return ids;
}

// Taking an optional lets one function serve both the sender, which may be absent, and the
// elements of recipient lists.
std::optional<EmailAddress> address(const std::optional<GraphRecipient>& recipient)
{
    if (!recipient || !recipient->emailAddress.address || recipient->emailAddress.address->empty()) {
        return std::nullopt;
    }
    const GraphEmailAddress& from = recipient->emailAddress;
    EmailAddress result{std::nullopt, *from.address};
    // The comparison is exact, so a name that differs from the address only in letter case is
    // kept.
    if (from.name && !from.name->empty() && *from.name != *from.address) {
        result.name = from.name;
    }
    return result;
}

}  // namespace corvane::GraphMapping
