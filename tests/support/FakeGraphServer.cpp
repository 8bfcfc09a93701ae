/*
 * Wraps the control commands of a child-process Graph server in typed calls, and finds single
 * folders and messages by searching what the server reports.
 */
#include "FakeGraphServer.h"

namespace corvane::testing {

using nlohmann::json;

FakeGraphServer::FakeGraphServer()
    : FakeServer("graph.py")
{
}

std::string FakeGraphServer::base() const
{
    return url("/v1.0/");
}

json FakeGraphServer::reset(const json& mailbox) const
{
    json answer = control("reset", mailbox);
    clearRequests();
    clearFaults();
    acceptTokens(std::nullopt);
    return answer;
}

std::string FakeGraphServer::addMessage(const json& message) const
{
    return control("add-message", message).at("id").get<std::string>();
}

std::string FakeGraphServer::folderId(const std::string& key) const
{
    // Asks the server on each call, so the id is right after a reset too. An unknown key throws
    // from at().
    return control("folders").at("keys").at(key).get<std::string>();
}

json FakeGraphServer::state() const
{
    return control("state");
}

json FakeGraphServer::message(const std::string& id) const
{
    // Fetches the whole state and scans it, so the result is a snapshot that later changes on the
    // server do not touch.
    const json held = state();
    for (const json& message : held.at("messages")) {
        if (message.at("id") == id) {
            return message;
        }
    }
    return nullptr;
}

}  // namespace corvane::testing
