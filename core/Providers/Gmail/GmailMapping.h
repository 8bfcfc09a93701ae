#pragma once

#include "CoreModel/Mailbox.h"
#include "CoreModel/MailboxRole.h"
#include "CoreModel/Message.h"
#include "Providers/Gmail/GmailRecords.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Gmail's records turned into the store's. Gmail has labels, not folders: the five system labels
// with a role become role mailboxes, visible user labels become label mailboxes, and the pseudo
// mailbox "ALL" (All Mail) holds every message outside spam and trash. Pure functions, safe from
// any thread.
namespace corvane::GmailMapping {

// The remote id of All Mail; no Gmail label has it.
inline constexpr std::string_view allMailRemoteId = "ALL";

// "INBOX", "SENT", "DRAFT", "TRASH", "SPAM" and their roles; ids compare exactly.
const std::map<std::string, MailboxRole, std::less<>>& systemRoles();

// One mailbox per role label and visible user label, in the labels' order, then All Mail. None
// is stored yet and none has a parent: user labels nest by their path alone.
std::vector<Mailbox> mailboxes(const std::vector<GmailLabel>& labels, std::int64_t accountId);

// The message's label ids that are known mailboxes, in order, then "ALL" unless the message is
// in spam or trash.
std::vector<std::string> mailboxRemoteIds(
    const std::vector<std::string>& labelIds, const std::set<std::string, std::less<>>& knownRemoteIds);

// The message's headers, labels, snippet and date as a Message; `now` is its date when it has
// neither an internal date nor a readable Date header.
Message message(const GmailMessage& message, std::int64_t accountId, std::chrono::system_clock::time_point now);

// A Date header in one of the RFC 2822 forms Gmail passes on, a trailing comment such as
// "(CEST)" allowed; nothing for any other text.
std::optional<std::chrono::system_clock::time_point> parseDate(std::string_view value);

}  // namespace corvane::GmailMapping
