/*
 * Translates Gmail labels and messages into mailboxes and Message values without touching network
 * or store. mailboxes() decides which labels become mailboxes, and mailboxRemoteIds() then places
 * a message among those the caller knows. message() reads headers through the payload and state
 * through the label ids, falling back to a default wherever a field is missing. Both placing
 * functions add the All Mail id themselves, as it is not among the labels Gmail reports.
 */
#include "Providers/Gmail/GmailMapping.h"

#include "Coding/StoredForms.h"
#include "Folders/FolderRules.h"
#include "MIME/HTMLText.h"
#include "MIME/MIME.h"
#include "MIME/MessageIds.h"
#include "Platform/Ascii.h"
#include "Platform/FixedFormatDates.h"

#include <algorithm>
#include <charconv>

namespace corvane::GmailMapping {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

constexpr std::string_view categoryPrefix = "CATEGORY_";
// Tried in this order by parseDate(): with weekday, without weekday, and with weekday but no
// seconds.
constexpr const char* dateFormats[]
    = {"EEE, d MMM yyyy HH:mm:ss Z", "d MMM yyyy HH:mm:ss Z", "EEE, d MMM yyyy HH:mm Z"};

bool contains(const std::vector<std::string>& values, std::string_view wanted)
{
    return std::find(values.begin(), values.end(), wanted) != values.end();
}

// A header of message ids as `read` (MessageIds::first or MessageIds::references) gives it.
std::optional<std::string> idHeader(
    const GmailPart* payload, std::string_view name, std::optional<std::string> (*read)(std::string_view))
{
    // A message without a payload is treated like one without the header.
    const std::optional<std::string> value = payload ? payload->header(name) : std::nullopt;
    return value ? read(*value) : std::nullopt;
}

std::vector<EmailAddress> addresses(const GmailPart* payload, std::string_view name)
{
    const std::optional<std::string> value = payload ? payload->header(name) : std::nullopt;
    return value ? MIME::parseAddressList(*value) : std::vector<EmailAddress>{};
}

std::optional<TimePoint> internalDate(const std::optional<std::string>& text)
{
    if (!text) {
        return std::nullopt;
    }
    std::int64_t milliseconds = 0;
    const char* end = text->data() + text->size();
    // The whole text must be one number: "1700000000000" is accepted, while "1700000000000x", an
    // empty string, leading white space and a value beyond 64 bits all give nothing. message()
    // then falls back to the Date header.
    const auto [stop, failure] = std::from_chars(text->data(), end, milliseconds);
    if (failure != std::errc() || stop != end) {
        return std::nullopt;
    }
    return StoredForms::dateFromMilliseconds(milliseconds);
}

std::optional<std::string> category(const std::vector<std::string>& labelIds)
{
    // The first category label wins, and its prefix is cut off: "CATEGORY_PROMOTIONS" gives
    // "promotions".
    for (const std::string& labelId : labelIds) {
        if (labelId.starts_with(categoryPrefix)) {
            return Ascii::lowercased(std::string_view(labelId).substr(categoryPrefix.size()));
        }
    }
    return std::nullopt;
}

bool isLineTerminator(char c)
{
    return c == '\n' || c == '\r';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Drops a trailing "(comment)": from the white space before the earliest "(" after which the
// text runs, without a line break, to a ")" that only white space follows.
std::string_view withoutTrailingComment(std::string_view value)
{
    // `close` ends up one past the last character that is not white space, so the ")" sits at
    // close - 1.
    std::size_t close = value.size();
    while (close > 0 && isSpace(value[close - 1])) {
        --close;
    }
    if (close == 0 || value[close - 1] != ')') {
        return value;
    }
    std::optional<std::size_t> open;
    // Runs leftwards from the ")" and lets each further "(" overwrite the last, so the leftmost
    // one on the line wins and nested comments such as "(a (b))" go as a whole. A line break ends
    // the search. Reading at index - 1 lets the unsigned index stop at 0 without wrapping.
    for (std::size_t index = close - 1; index > 0 && !isLineTerminator(value[index - 1]); --index) {
        if (value[index - 1] == '(') {
            open = index - 1;
        }
    }
    if (!open) {
        return value;
    }
    std::size_t begin = *open;
    while (begin > 0 && isSpace(value[begin - 1])) {
        --begin;
    }
    return value.substr(0, begin);
}

}  // namespace

const std::map<std::string, MailboxRole, std::less<>>& systemRoles()
{
    static const std::map<std::string, MailboxRole, std::less<>> roles{{"INBOX", MailboxRole::inbox},
        {"SENT", MailboxRole::sent}, {"DRAFT", MailboxRole::drafts}, {"TRASH", MailboxRole::trash},
        {"SPAM", MailboxRole::spam}};
    return roles;
}

std::vector<Mailbox> mailboxes(const std::vector<GmailLabel>& labels, std::int64_t accountId)
{
    std::vector<Mailbox> result;
    // The role lookup comes first, so a role label is kept whatever its type or visibility says.
    // Of the others only user labels not marked "labelHide" pass; a system label such as UNREAD
    // gets no mailbox and serves as message state instead.
    for (const GmailLabel& label : labels) {
        if (const auto role = systemRoles().find(label.id); role != systemRoles().end()) {
            result.emplace_back(std::nullopt, accountId, label.id, label.name, label.name, role->second, false);
        } else if (label.type == "user" && label.labelListVisibility != "labelHide") {
            result.emplace_back(
                std::nullopt, accountId, label.id, FolderRules::lastComponent(label.name), label.name, MailboxRole::custom, true);
        }
    }
    // Added even when `labels` is empty, so the result always has at least this mailbox.
    result.emplace_back(std::nullopt, accountId, std::string(allMailRemoteId), "All Mail", "All Mail",
        MailboxRole::archive, false);
    return result;
}

std::vector<std::string> mailboxRemoteIds(
    const std::vector<std::string>& labelIds, const std::set<std::string, std::less<>>& knownRemoteIds)
{
    std::vector<std::string> result;
    for (const std::string& labelId : labelIds) {
        if (knownRemoteIds.contains(labelId)) {
            result.push_back(labelId);
        }
    }
    // Checks the message's own labels, not the known mailboxes: a message labelled TRASH stays out
    // of All Mail even when TRASH is unknown here, and the result may then be empty. With INBOX
    // known, {"INBOX", "UNREAD"} gives {"INBOX", "ALL"}, and an archived message with only
    // "UNREAD" gives {"ALL"}.
    if (!contains(labelIds, "SPAM") && !contains(labelIds, "TRASH")) {
        result.emplace_back(allMailRemoteId);
    }
    return result;
}

Message message(const GmailMessage& gmail, std::int64_t accountId, TimePoint now)
{
    // Borrowed from `gmail`, and null without a payload; the header helpers all accept null.
    const GmailPart* payload = gmail.payload ? &*gmail.payload : nullptr;
    const std::vector<std::string> labels = gmail.labelIds.value_or(std::vector<std::string>{});
    const auto header = [payload](std::string_view name) {
        return payload ? payload->header(name) : std::nullopt;
    };

    Message message;
    message.accountId = accountId;
    message.remoteId = gmail.id;
    message.messageIdHeader = idHeader(payload, "Message-ID", MessageIds::first);
    message.inReplyTo = idHeader(payload, "In-Reply-To", MessageIds::first);
    message.references = idHeader(payload, "References", MessageIds::references);
    message.subject = MIME::decodeEncodedWords(header("Subject").value_or(""));
    // Only the first From address is kept; without one the sender fields keep their defaults.
    const std::vector<EmailAddress> from = addresses(payload, "From");
    if (!from.empty()) {
        message.fromName = from.front().name;
        message.fromAddr = from.front().address;
    }
    message.to = addresses(payload, "To");
    message.cc = addresses(payload, "Cc");
    message.bcc = addresses(payload, "Bcc");
    message.replyTo = addresses(payload, "Reply-To");
    // Gmail's own timestamp comes first, because the Date header is written by the sender and may
    // be wrong. The header is parsed only when the timestamp is missing or unreadable.
    std::optional<TimePoint> date = internalDate(gmail.internalDate);
    if (!date) {
        const std::optional<std::string> dateHeader = header("Date");
        date = dateHeader ? parseDate(*dateHeader) : std::nullopt;
    }
    message.date = date.value_or(now);
    // Gmail delivers the snippet with HTML entities, so "&amp;" has to become "&" before it is
    // shown as plain text.
    message.snippet = HTMLText::decodeEntities(gmail.snippet.value_or(""));
    message.size = gmail.sizeEstimate.value_or(0);
    // Seen is the absence of a label, so a message that comes without any labels counts as seen.
    message.isSeen = !contains(labels, "UNREAD");
    message.isFlagged = contains(labels, "STARRED");
    message.isDraft = contains(labels, "DRAFT");
    message.listUnsubscribe = header("List-Unsubscribe");
    message.listUnsubscribePost = header("List-Unsubscribe-Post");
    message.category = category(labels);
    return message;
}

std::optional<TimePoint> parseDate(std::string_view value)
{
    // The formats end at the zone, so the comment must go first: "10:15:00 +0100 (CET)" is parsed
    // as "10:15:00 +0100".
    const std::string_view text = withoutTrailingComment(value);
    for (const char* format : dateFormats) {
        if (const auto date = FixedFormatDates::parse(text, format)) {
            return date;
        }
    }
    return std::nullopt;
}

}  // namespace corvane::GmailMapping
