#pragma once

#include "CoreModel/MailboxRole.h"

#include <algorithm>
#include <cstddef>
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

    // The last non-empty level of the path, still in modified UTF-7; the whole path without a
    // delimiter or without any non-empty level.
    std::string name() const
    {
        if (!delimiter || delimiter->empty()) {
            return path;
        }
        std::string last;
        for (std::size_t start = 0; start <= path.size();) {
            const std::size_t end = std::min(path.find(*delimiter, start), path.size());
            if (end > start) {
                last = path.substr(start, end - start);
            }
            start = end + delimiter->size();
        }
        return last.empty() ? path : last;
    }

    friend bool operator==(const IMAPFolder&, const IMAPFolder&) = default;
};

}  // namespace corvane
