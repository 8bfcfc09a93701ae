#pragma once

#include "CoreModel/MailboxRole.h"

#include <optional>
#include <string>

namespace corvane {

// One entry of an IMAP server's folder list.
struct IMAPFolder {
    // The server path: levels joined by the server's hierarchy delimiter, each in modified UTF-7.
    std::string path;
    // As the server gave it for this folder; servers may leave it out or send it empty (NIL).
    std::optional<std::string> delimiter;
    // inbox for the server's INBOX.
    MailboxRole role = MailboxRole::custom;
    // False for \Noselect and \NonExistent entries, which only hold other folders.
    bool isSelectable = true;

    friend bool operator==(const IMAPFolder&, const IMAPFolder&) = default;
};

}  // namespace corvane
