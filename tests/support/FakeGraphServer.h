#pragma once

#include "FakeServer.h"

#include <string>

namespace corvane::testing {

// The kit's Microsoft Graph API (tests/fixtures/fake-server/graph.py) with typed helpers for its
// control commands. A fresh server holds the mailbox of anna@example.com with the seven
// well-known folders and nothing in them.
class FakeGraphServer : public FakeServer {
public:
    FakeGraphServer();

    // The REST root a client is given: "https://127.0.0.1:PORT/v1.0/".
    std::string base() const;

    // A fresh mailbox (see graph.py for its shape); also clears the request log, the faults and
    // the token list. Answers {"folders": {key: id}, "messages": [id], "root": id}.
    nlohmann::json reset(const nlohmann::json& mailbox = nlohmann::json::object()) const;
    // A message as new mail would arrive; its id.
    std::string addMessage(const nlohmann::json& message) const;
    // The id of a folder by its well-known name or the key it was seeded with.
    std::string folderId(const std::string& key) const;
    // Everything the server holds (see graph.py).
    nlohmann::json state() const;
    // The held message of that id, as "state" shows it; null when there is none.
    nlohmann::json message(const std::string& id) const;
};

}  // namespace corvane::testing
