/*
 * Turns the client's folders and fetched headers into the mailbox and message records the store
 * keeps. The public functions share no state and do not call one another, so mailboxes expects
 * each folder's role to be set already, and message leaves threading to a separate threadKey call.
 * Folder paths stay in the server's encoded spelling until they have been split at its delimiter;
 * names meant for display are decoded only after that.
 */
#include "Providers/IMAP/IMAPMapping.h"

#include "Folders/ModifiedUTF7.h"
#include "Platform/Ascii.h"
#include "Platform/Unicode.h"

#include <array>
#include <set>
#include <utility>

namespace corvane::IMAPMapping {

namespace {

constexpr std::string_view displayDelimiter = "/";
constexpr std::string_view inboxName = "Inbox";

// In list order: a name belongs to the first role listed with it. In NFC, as roleFromName compares.
constexpr std::array<std::pair<std::string_view, MailboxRole>, 34> roleNames{{
    {"sent", MailboxRole::sent},
    {"sent items", MailboxRole::sent},
    {"sent messages", MailboxRole::sent},
    {"sent mail", MailboxRole::sent},
    {"skickat", MailboxRole::sent},
    {"skickade", MailboxRole::sent},
    {"skickade objekt", MailboxRole::sent},
    {"gesendet", MailboxRole::sent},
    {"envoy\u00e9s", MailboxRole::sent},
    {"drafts", MailboxRole::drafts},
    {"draft", MailboxRole::drafts},
    {"utkast", MailboxRole::drafts},
    {"entw\u00fcrfe", MailboxRole::drafts},
    {"brouillons", MailboxRole::drafts},
    {"trash", MailboxRole::trash},
    {"deleted items", MailboxRole::trash},
    {"deleted messages", MailboxRole::trash},
    {"bin", MailboxRole::trash},
    {"papperskorg", MailboxRole::trash},
    {"papperskorgen", MailboxRole::trash},
    {"borttaget", MailboxRole::trash},
    {"borttagna objekt", MailboxRole::trash},
    {"papierkorb", MailboxRole::trash},
    {"corbeille", MailboxRole::trash},
    {"junk", MailboxRole::spam},
    {"spam", MailboxRole::spam},
    {"junk e-mail", MailboxRole::spam},
    {"junk email", MailboxRole::spam},
    {"skr\u00e4ppost", MailboxRole::spam},
    {"bulk mail", MailboxRole::spam},
    {"archive", MailboxRole::archive},
    {"archives", MailboxRole::archive},
    {"arkiv", MailboxRole::archive},
    {"all mail", MailboxRole::archive},
}};

// Borrows from `name`; valid as long as it is.
std::string_view lastLevel(std::string_view name)
{
    // Trailing separators are skipped first, so "INBOX.Sent/" yields "Sent" rather than an empty
    // level.
    const auto end = name.find_last_not_of("/.");
    if (end == std::string_view::npos) {
        // Empty, or nothing but separators: handed back whole, which matches no listed name.
        return name;
    }
    const auto separator = name.find_last_of("/.", end);
    const auto begin = separator == std::string_view::npos ? 0 : separator + 1;
    return name.substr(begin, end + 1 - begin);
}

// `from` must not be empty: an empty match would never move `start` and the loop would not end.
// mailboxes checks the delimiter before calling.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    std::size_t start = 0;
    for (auto found = text.find(from); found != std::string_view::npos; found = text.find(from, start)) {
        result.append(text.substr(start, found - start)).append(to);
        start = found + from.size();
    }
    result.append(text.substr(start));
    return result;
}

}  // namespace

// Expects a decoded name: in modified UTF-7, "Entw&APw-rfe" does not match the listed "entwürfe".
MailboxRole roleFromName(std::string_view name)
{
    const std::string_view level = lastLevel(name);
    std::string key;
    if (auto lowered = Unicode::lowercased(level)) {
        // Names arrive composed or decomposed depending on the client that created them.
        key = Unicode::nfc(*lowered).value_or(*lowered);
    } else {
        // A name that cannot be lowercased is compared as it stands.
        key = std::string(level);
    }
    // The whole name has to be the inbox, not just its last level: "Archive/Inbox" reaches this
    // point too, but is an ordinary folder.
    if (key == "inbox") {
        // INBOX is case-insensitive in the ASCII sense only (RFC 3501 section 5.1).
        return Ascii::uppercased(name) == "INBOX" ? MailboxRole::inbox : MailboxRole::custom;
    }
    for (const auto& [candidate, role] : roleNames) {
        if (key == candidate) {
            return role;
        }
    }
    return MailboxRole::custom;
}

std::vector<Mailbox> mailboxes(const std::vector<IMAPFolder>& folders, std::int64_t accountId)
{
    std::vector<Mailbox> result;
    std::set<MailboxRole> taken;
    for (const auto& folder : folders) {
        // A skipped folder claims no role either, so a later selectable one can still get it.
        if (!folder.isSelectable) {
            continue;
        }
        MailboxRole role = folder.role;
        // Custom is tested first because many folders may share it; only special roles enter
        // `taken`.
        if (role != MailboxRole::custom && !taken.insert(role).second) {
            role = MailboxRole::custom;
        }

        // Without a delimiter the path is a single level, used whole below. The check also keeps
        // an empty delimiter away from the two search loops, which would not end on it.
        const bool hasDelimiter = folder.delimiter && !folder.delimiter->empty();
        std::string display = hasDelimiter && *folder.delimiter != displayDelimiter
            ? replacingAll(folder.path, *folder.delimiter, displayDelimiter)
            : folder.path;
        // With the delimiter ".", "INBOX.Work.2024" has become "INBOX/Work/2024" and now loses six
        // characters, leaving "Work/2024". A bare "INBOX" has no slash and is kept.
        if (Ascii::uppercased(display).starts_with("INBOX/")) {
            display.erase(0, 6);
        }
        // Decoded after the delimiters were replaced, so a character that decoding produces is not
        // mistaken for one.
        display = ModifiedUTF7::decode(display);

        std::string_view leaf = folder.path;
        if (hasDelimiter) {
            // The last piece of a left-to-right split.
            for (auto found = leaf.find(*folder.delimiter); found != std::string_view::npos;
                 found = leaf.find(*folder.delimiter)) {
                // "INBOX.Work.2024" shrinks to "Work.2024" and then to "2024".
                leaf.remove_prefix(found + folder.delimiter->size());
            }
        }

        std::string name = role == MailboxRole::inbox ? std::string(inboxName) : ModifiedUTF7::decode(leaf);
        std::string path = role == MailboxRole::custom ? std::move(display) : std::string(leaf);
        // The remote id is the path exactly as the server spelled it, since that is the name the
        // server knows the folder by.
        result.emplace_back(std::nullopt, accountId, folder.path, std::move(name), std::move(path), role);
    }
    return result;
}

// References lists the oldest ancestor first, so a conversation shares its root's id: the root <a>
// falls through to its own Message-ID, and a later reply with "<a> <b>" takes <a> from the front.
std::string threadKey(const IMAPHeader& header, std::string_view fallback)
{
    if (!header.references.empty()) {
        return header.references.front();
    }
    if (header.inReplyTo) {
        return *header.inReplyTo;
    }
    if (header.messageId) {
        return *header.messageId;
    }
    return std::string(fallback);
}

Message message(const IMAPHeader& header, std::string remoteId, std::int64_t accountId)
{
    Message result;
    result.accountId = accountId;
    result.remoteId = std::move(remoteId);
    result.messageIdHeader = header.messageId;
    result.inReplyTo = header.inReplyTo;
    // The ids are stored as one space-separated string; with no ids the field keeps its default
    // instead of being set to an empty string.
    if (!header.references.empty()) {
        std::string joined;
        for (const std::string& id : header.references) {
            joined += (joined.empty() ? "" : " ") + id;
        }
        result.references = std::move(joined);
    }
    result.subject = header.subject;
    if (header.from) {
        result.fromName = header.from->name;
        result.fromAddr = header.from->address;
    }
    result.to = header.to;
    result.cc = header.cc;
    result.bcc = header.bcc;
    result.replyTo = header.replyTo;
    result.date = header.date;
    result.size = header.size;
    // The deleted flag is not carried over to the stored message.
    result.isSeen = header.flags.seen;
    result.isFlagged = header.flags.flagged;
    result.isAnswered = header.flags.answered;
    result.isDraft = header.flags.draft;
    result.hasAttachments = header.hasAttachments;
    result.listUnsubscribe = header.listUnsubscribe;
    result.listUnsubscribePost = header.listUnsubscribePost;
    return result;
}

}  // namespace corvane::IMAPMapping
