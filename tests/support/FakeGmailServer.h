#pragma once

#include "FakeServer.h"

#include <string>
#include <vector>

namespace corvane::testing {

// The kit's Gmail API (tests/fixtures/fake-server/gmail.py) with typed helpers for its control
// commands. A fresh server holds an empty mailbox of anna@example.com with Gmail's system labels.
class FakeGmailServer : public FakeServer {
public:
    FakeGmailServer();

    // The REST root a client is given: "https://127.0.0.1:PORT/gmail/v1/users/me/".
    std::string base() const;

    // A fresh mailbox: {"email", "labels": [...], "messages": [{"raw", "labelIds"}], "sendAs"}
    // (see gmail.py); also clears the request log, the faults and the token list. Answers the
    // seeded messages' {"id", "threadId"} and the history id.
    nlohmann::json reset(const nlohmann::json& mailbox = nlohmann::json::object()) const;
    // Delivers a message as new mail would arrive; its id.
    std::string addMessage(const std::string& raw, const std::vector<std::string>& labelIds = {"INBOX"}) const;
    void deleteMessage(const std::string& id) const;
    void relabel(const std::string& id, const std::vector<std::string>& add, const std::vector<std::string>& remove) const;
    // History before the current history id is gone from now on.
    void expireHistory() const;
    // Everything the server holds (see gmail.py).
    nlohmann::json state() const;
};

}  // namespace corvane::testing
