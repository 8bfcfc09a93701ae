/*
 * Wraps the control commands of a child-process Gmail server in typed calls, each of which waits
 * for the server's answer and throws when the command is refused.
 */
#include "FakeGmailServer.h"

namespace corvane::testing {

using nlohmann::json;

FakeGmailServer::FakeGmailServer()
    : FakeServer("gmail.py")
{
}

std::string FakeGmailServer::base() const
{
    return url("/gmail/v1/users/me/");
}

json FakeGmailServer::reset(const json& mailbox) const
{
    // Only this first answer describes the new mailbox, so it is kept while three more commands
    // clear the rest. If one of those throws, the mailbox has already been replaced.
    json answer = control("reset", mailbox);
    clearRequests();
    clearFaults();
    acceptTokens(std::nullopt);
    return answer;
}

// Throws when the answer carries no "id", so a caller never gets an empty id for a missing one.
std::string FakeGmailServer::addMessage(const std::string& raw, const std::vector<std::string>& labelIds) const
{
    return control("add-message", {{"raw", raw}, {"labelIds", labelIds}}).at("id").get<std::string>();
}

void FakeGmailServer::deleteMessage(const std::string& id) const
{
    control("delete-message", {{"id", id}});
}

void FakeGmailServer::relabel(
    const std::string& id, const std::vector<std::string>& add, const std::vector<std::string>& remove) const
{
    control("relabel", {{"id", id}, {"add", add}, {"remove", remove}});
}

void FakeGmailServer::expireHistory() const
{
    control("expire-history");
}

json FakeGmailServer::state() const
{
    return control("state");
}

}  // namespace corvane::testing
