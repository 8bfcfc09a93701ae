#pragma once

#include "CoreModel/Mailbox.h"
#include "CoreModel/MailboxRole.h"
#include "CoreModel/Message.h"
#include "Folders/IMAPFolder.h"
#include "Folders/IMAPRemoteId.h"
#include "Providers/IMAP/IMAPClient.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Pure translations between IMAP values and the store's records. No I/O, no state; any thread.
// The remote id of an IMAP message is described with IMAPRemoteId; the remote id of an IMAP
// mailbox is its path.
namespace corvane::IMAPMapping {

using IMAPRemoteId::parse;
using IMAPRemoteId::ParsedRemoteId;
using IMAPRemoteId::remoteId;

// The role a folder's name suggests, for servers whose folders carry no special-use attribute: the
// last level (split at "/" and ".") compared with known English, Swedish, German and French names.
MailboxRole roleFromName(std::string_view name);

// One mailbox per selectable folder, in the order given. Each special role goes to the first
// folder carrying it; later ones become custom. Custom folders get their decoded "/"-separated
// display path (without the INBOX level), special folders their undecoded last level.
std::vector<Mailbox> mailboxes(const std::vector<IMAPFolder>& folders, std::int64_t accountId);

// The key that threads a header: the first References id, else In-Reply-To, else Message-ID, else
// `fallback`. A value that is present counts even when empty.
std::string threadKey(const IMAPHeader& header, std::string_view fallback);

// The stored message for a fetched header; the store assigns id and thread. Attachments are not
// carried here; they are stored on their own.
Message message(const IMAPHeader& header, std::string remoteId, std::int64_t accountId);

}  // namespace corvane::IMAPMapping
