// The reading and updating operations of GraphAPI: each picks its method, path, query and body,
// and adapts the answer; the pipeline in GraphAPI.cpp does the rest.
#include "Providers/Graph/GraphAPI.h"

#include "Coding/StoredForms.h"
#include "Platform/InternetDateTime.h"
#include "Providers/Graph/GraphError.h"
#include "Providers/Graph/GraphRequestBodies.h"
#include "Providers/PageTrail.h"

#include <algorithm>
#include <deque>

namespace corvane {

namespace {

// Asks for at most 100 messages a page; replaces the pipeline's own "Prefer", so it repeats the
// immutable-id preference.
constexpr const char* deltaPreference = "odata.maxpagesize=100, IdType=\"ImmutableId\"";
constexpr const char* folderPageSize = "250";
// A quarter of a million folders under one parent; beyond that the server is looping.
constexpr std::size_t mostFolderPages = 1'000;
// Where a folder moved "to the top level" goes.
constexpr const char* mailboxRoot = "msgfolderroot";

// A comma goes in only once the text holds something, so {"id", "subject"} gives "id,subject" and
// an empty list gives an empty string.
std::string joined(const std::vector<std::string>& values)
{
    std::string text;
    for (const std::string& value : values) {
        if (!text.empty()) {
            text += ',';
        }
        text += value;
    }
    return text;
}

// OData writes an apostrophe inside a quoted string twice, so a'b becomes a''b. A single one would
// end the literal early and break the $filter that sentMessageExists builds.
std::string doubledApostrophes(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out;
}

// Either sign is enough: status 410 with whatever code, or one of the two spellings of the code
// with whatever status, so server(400, "SyncStateNotFound") counts. An error of another kind, such
// as notFound, does not count and leaves `delta` unchanged.
bool isExpiredDeltaState(const GraphError& error)
{
    return error.kind() == GraphError::Case::server
        && (error.status() == 410 || error.code() == "SyncStateNotFound" || error.code() == "syncStateNotFound");
}

}  // namespace

GraphUser GraphAPI::me(std::stop_token stop) const
{
    // Graph leaves proxyAddresses out of a user unless $select names it, so the list has to be
    // spelled out here.
    return fetch<GraphUser>("GET", url("me", {{"$select", "id,displayName,mail,userPrincipalName,proxyAddresses"}}),
        std::nullopt, std::move(stop));
}

std::optional<GraphFolder> GraphAPI::wellKnownFolder(const std::string& name, std::stop_token stop) const
{
    std::string body;
    try {
        // `segment` runs inside the try as well, so an empty name, which it refuses as notFound,
        // also ends up as nothing instead of an error.
        body = send("GET", url("me/mailFolders/" + segment(name), {}), std::nullopt, {}, std::move(stop));
    } catch (const GraphError& error) {
        if (error.kind() == GraphError::Case::notFound) {
            return std::nullopt;
        }
        throw;
    }
    // A 2xx answer whose body is the JSON value null also means there is no folder. Parsing with
    // exceptions off turns malformed text into a discarded value, which is not null, so it goes on
    // to `answer` and fails there as invalidResponse.
    if (nlohmann::json::parse(body, nullptr, false).is_null()) {
        return std::nullopt;
    }
    return answer<GraphFolder>(body);
}

// Unlike wellKnownFolder, this lets notFound through to the caller. Only the id is selected, which
// is all that GraphRef is read for here.
std::string GraphAPI::wellKnownFolderId(const std::string& name, std::stop_token stop) const
{
    return fetch<GraphRef>("GET", url("me/mailFolders/" + segment(name), {{"$select", "id"}}), std::nullopt,
        std::move(stop))
        .id;
}

// Works through a queue of parents, following all pages of one before taking the next. With A and
// B at the top level and A1 under A, the result is A, B, A1, so a parent comes before its
// children. An error on any page throws, and the folders gathered so far are lost.
std::vector<GraphFolder> GraphAPI::allFolders(std::stop_token stop) const
{
    std::vector<GraphFolder> folders;
    // Parents still to list, the mailbox root (no id) first: the result comes out breadth-first.
    std::deque<std::optional<std::string>> parents{std::nullopt};
    while (!parents.empty()) {
        // The id is moved out before pop_front destroys the element that holds it.
        const std::optional<std::string> parent = std::move(parents.front());
        parents.pop_front();
        std::string next = url(parent ? "me/mailFolders/" + segment(*parent) + "/childFolders" : "me/mailFolders",
            {{"$top", folderPageSize}});
        // Each parent gets its own trail, so the page limit and the check for repeated links start
        // afresh with every folder listed.
        PageTrail trail(mostFolderPages);
        while (true) {
            // `stop` is copied, not moved, because later rounds of both loops still need it.
            GraphListPage<GraphFolder> page = fetch<GraphListPage<GraphFolder>>("GET", next, std::nullopt, stop);
            for (GraphFolder& folder : page.value) {
                // A hidden folder and everything under it stay out; its children are never asked for.
                if (folder.isHidden == true) {
                    continue;
                }
                // A missing child count is taken as 0, which saves a request for a folder that
                // reports no children. The id is copied into the queue here because the folder
                // itself is moved away just below.
                if (folder.childFolderCount.value_or(0) > 0) {
                    parents.push_back(folder.id);
                }
                folders.push_back(std::move(folder));
            }
            if (!page.nextLink) {
                break;
            }
            // A link that repeats, or one page too many, fails the whole listing; returning what
            // has arrived would pass off a partial list as complete.
            if (!trail.follow(*page.nextLink)) {
                throw GraphError::invalidResponse();
            }
            // The first URL is built on `base_`, but this one comes from the server, so its host
            // is checked before `fetch` sends the token there.
            next = sameHost(*page.nextLink);
        }
    }
    return folders;
}

std::vector<GraphCategory> GraphAPI::masterCategories(std::stop_token stop) const
{
    return fetch<GraphListPage<GraphCategory>>("GET", url("me/outlook/masterCategories", {}), std::nullopt,
        std::move(stop))
        .value;
}

GraphDeltaPage GraphAPI::startDelta(const std::string& folderId,
    std::optional<std::chrono::system_clock::time_point> since, std::stop_token stop) const
{
    Query query{{"$select", joined(messageFields())}};
    if (since) {
        // "ge" includes the boundary, so a message received exactly at `since` is part of the
        // delta.
        query.emplace_back("$filter", "receivedDateTime ge " + InternetDateTime::format(*since));
    }
    // The first request goes through `delta` too, so it gets the same page size preference and the
    // same mapping of expired state as the links that follow it.
    return delta(url("me/mailFolders/" + segment(folderId) + "/messages/delta", query), std::move(stop));
}

GraphDeltaPage GraphAPI::delta(const std::string& link, std::stop_token stop) const
{
    std::string body;
    try {
        // Both next and delta links arrive here from outside, so sameHost checks them before
        // anything is sent.
        body = send("GET", sameHost(link), std::nullopt, {{"Prefer", deltaPreference}}, std::move(stop));
    } catch (const GraphError& error) {
        // Callers can tell by deltaExpired that this link is of no more use and a new startDelta
        // is needed; other failures keep their own kind.
        if (isExpiredDeltaState(error)) {
            throw GraphError::deltaExpired();
        }
        throw;
    }
    return answer<GraphDeltaPage>(body);
}

GraphMessage GraphAPI::message(const std::string& id, const std::vector<std::string>& fields, std::stop_token stop) const
{
    return fetch<GraphMessage>(
        "GET", url("me/messages/" + segment(id), {{"$select", joined(fields)}}), std::nullopt, std::move(stop));
}

// Nothing means that the answer held no parent folder. A message that does not exist still throws
// notFound.
std::optional<std::string> GraphAPI::parentFolder(const std::string& messageId, std::stop_token stop) const
{
    return message(messageId, {"parentFolderId"}, std::move(stop)).parentFolderId;
}

GraphMessage GraphAPI::messageBody(const std::string& id, std::stop_token stop) const
{
    // Graph returns internetMessageHeaders only when $select names them.
    return message(id, {"body", "hasAttachments", "internetMessageHeaders"}, std::move(stop));
}

std::vector<GraphAttachment> GraphAPI::attachments(const std::string& messageId, std::stop_token stop) const
{
    // "contentId" belongs to file attachments, not to the base type the list holds: Graph refuses
    // it in $select unless it is named through the derived type.
    const Query query{{"$select", "id,name,contentType,size,isInline,microsoft.graph.fileAttachment/contentId"}};
    return fetch<GraphListPage<GraphAttachment>>(
        "GET", url("me/messages/" + segment(messageId) + "/attachments", query), std::nullopt, std::move(stop))
        .value;
}

std::string GraphAPI::attachmentContent(
    const std::string& messageId, const std::string& attachmentId, std::stop_token stop) const
{
    // With /$value Graph answers with the raw content instead of a JSON object, so the body is
    // returned as it came and not read as a record.
    return send("GET", url("me/messages/" + segment(messageId) + "/attachments/" + segment(attachmentId) + "/$value", {}),
        std::nullopt, {}, std::move(stop));
}

void GraphAPI::update(
    const std::string& messageId, std::optional<bool> isRead, std::optional<bool> flagged, std::stop_token stop) const
{
    send("PATCH", url("me/messages/" + segment(messageId), {}), StoredForms::writeJson(GraphRequestBodies::readAndFlag(isRead, flagged)),
        {}, std::move(stop));
}

// The pipeline asks for immutable ids, which survive a move within the mailbox, so the moved
// message in the answer is not read for a new id.
void GraphAPI::move(const std::string& messageId, const std::string& folderId, std::stop_token stop) const
{
    send("POST", url("me/messages/" + segment(messageId) + "/move", {}),
        StoredForms::writeJson(GraphRequestBodies::destination(folderId)), {}, std::move(stop));
}

void GraphAPI::addCategory(const std::string& messageId, const std::string& name, std::stop_token stop) const
{
    const std::vector<std::string> current = message(messageId, {"categories"}, stop).categories.value_or(
        std::vector<std::string>{});
    // The comparison is exact, including case. When the name is found no PATCH is sent, so a
    // repeated call changes nothing.
    if (std::find(current.begin(), current.end(), name) != current.end()) {
        return;
    }
    // The PATCH replaces the whole list, so the current categories must be sent along or they
    // would be lost. Adding C to A, B sends C, A, B.
    std::vector<std::string> categories{name};
    categories.insert(categories.end(), current.begin(), current.end());
    send("PATCH", url("me/messages/" + segment(messageId), {}), StoredForms::writeJson(GraphRequestBodies::categories(categories)), {},
        std::move(stop));
}

bool GraphAPI::sentMessageExists(const std::string& internetMessageId, std::stop_token stop) const
{
    // One match settles the question, so a single id is asked for. The Message-ID is compared as
    // given, so it must have the form the server stores.
    const Query query{{"$filter", "internetMessageId eq '" + doubledApostrophes(internetMessageId) + "'"},
        {"$select", "id"}, {"$top", "1"}};
    return !fetch<GraphListPage<GraphRef>>(
        "GET", url("me/mailFolders/sentitems/messages", query), std::nullopt, std::move(stop))
                .value.empty();
}

GraphFolder GraphAPI::createFolder(
    const std::string& name, const std::optional<std::string>& parentId, std::stop_token stop) const
{
    // Without a parent the POST goes to the top-level collection, with one to that folder's
    // children. A parent id that is present but empty is refused by `segment` as notFound instead
    // of creating a top-level folder.
    const std::string path = parentId ? "me/mailFolders/" + segment(*parentId) + "/childFolders" : "me/mailFolders";
    return fetch<GraphFolder>("POST", url(path, {}), StoredForms::writeJson(GraphRequestBodies::displayName(name)), std::move(stop));
}

GraphFolder GraphAPI::renameFolder(const std::string& id, const std::string& name, std::stop_token stop) const
{
    return fetch<GraphFolder>(
        "PATCH", url("me/mailFolders/" + segment(id), {}), StoredForms::writeJson(GraphRequestBodies::displayName(name)), std::move(stop));
}

GraphFolder GraphAPI::moveFolder(
    const std::string& id, const std::optional<std::string>& parentId, std::stop_token stop) const
{
    // The target travels in the JSON body, not in the path, so it needs no escaping by `segment`,
    // and the well-known name of the root can stand in for an id.
    return fetch<GraphFolder>("POST", url("me/mailFolders/" + segment(id) + "/move", {}),
        StoredForms::writeJson(GraphRequestBodies::destination(parentId.value_or(mailboxRoot))), std::move(stop));
}

void GraphAPI::deleteFolder(const std::string& id, std::stop_token stop) const
{
    send("DELETE", url("me/mailFolders/" + segment(id), {}), std::nullopt, {}, std::move(stop));
}

}  // namespace corvane
