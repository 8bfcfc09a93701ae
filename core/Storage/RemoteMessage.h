#pragma once

#include "CoreModel/Message.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// One server message as an engine hands it to Ingestion::applyRemoteMessages.
struct RemoteMessage {
    // Keyed by its remoteId; its id is absent for a message the engine has not seen before.
    Message message;
    // The provider's conversation key (Gmail thread id, Graph conversation id, or the IMAP
    // engine's key from the reference headers); absent: no thread is chosen by this call.
    std::optional<std::string> remoteThreadId;
    // The folders or labels that hold the message on the server, in the engine's order.
    std::vector<std::string> mailboxRemoteIds;

    friend bool operator==(const RemoteMessage&, const RemoteMessage&) = default;
};

}  // namespace corvane
