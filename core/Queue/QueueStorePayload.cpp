/*
 * Turns queue entries into the JSON kept in a row's payload and back again. encode writes the
 * text; decode joins the parsed payload with the row's own columns into a QueuedAction, and
 * queuedActions does so for a whole listing. The parsing helpers throw JsonCodingError at the
 * first flaw and decode turns that into an empty result, so an entry is read whole or not at all.
 * What encodeAction writes and what decodeCase expects must be changed together, since rows
 * already stored are read by the same code.
 */
#include "Queue/QueueStore.h"

#include "Coding/JsonCoding.h"
#include "Coding/JsonCodingError.h"
#include "Coding/StoredForms.h"
#include "MIME/OutgoingMessage.h"
#include "Platform/Log.h"
#include "Database/Connection.h"
#include "Storage/Records.h"

#include <array>
#include <chrono>
#include <type_traits>
#include <variant>

namespace corvane {

namespace {

using nlohmann::json;
using TimePoint = std::chrono::system_clock::time_point;

TimePoint dateFromReferenceSeconds(const json& value)
{
    // Tested first because get<double>() on a string, for example, throws the JSON library's own
    // exception, which decode does not catch.
    if (!value.is_number()) {
        throw JsonCodingError(JsonCodingError::Reason::typeMismatch, "notBefore: expected a number");
    }
    const auto date = StoredForms::dateFromReferenceSeconds(value.get<double>());
    if (!date) {
        throw JsonCodingError(JsonCodingError::Reason::invalidValue, "notBefore: out of range");
    }
    return *date;
}

// Being noreturn, it can end decodeCase without a return value after it.
[[noreturn]] void fail(const char* detail)
{
    throw JsonCodingError(JsonCodingError::Reason::invalidValue, detail);
}

// The reference points into the object passed in and is valid only as long as that object is. A
// null value counts as present here, unlike in optionalMember.
const json& requiredMember(const json& object, const char* key)
{
    const auto member = object.find(key);
    if (member == object.end()) {
        throw JsonCodingError(JsonCodingError::Reason::missingMember, key);
    }
    return *member;
}

// Absent and null both mean absent.
template <class T>
std::optional<T> optionalMember(const json& object, const char* key)
{
    const auto member = object.find(key);
    if (member == object.end() || member->is_null()) {
        return std::nullopt;
    }
    return JsonCoding<T>::decode(*member);
}

template <class T>
T member(const json& object, const char* key)
{
    return JsonCoding<T>::decode(requiredMember(object, key));
}

// Builds an object with a single key, the case name, whose value holds the arguments. A lone
// unnamed argument goes under "_0"; a move from 3 to 8 has the value {"from":3,"to":8}, and
// without an origin just {"to":8}.
json encodeAction(const MailAction& action)
{
    json inner = json::object();
    std::visit(
        [&](const auto& payload) {
            using Case = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Case, MailAction::SetSeen>) {
                inner["_0"] = payload.seen;
            } else if constexpr (std::is_same_v<Case, MailAction::SetFlagged>) {
                inner["_0"] = payload.flagged;
            } else if constexpr (std::is_same_v<Case, MailAction::Move>) {
                if (payload.from) {
                    inner["from"] = *payload.from;
                }
                inner["to"] = payload.to;
            } else if constexpr (std::is_same_v<Case, MailAction::Archive> || std::is_same_v<Case, MailAction::Trash>) {
                if (payload.from) {
                    inner["from"] = *payload.from;
                }
            } else if constexpr (std::is_same_v<Case, MailAction::Send>) {
                inner["_0"] = JsonCoding<MIME::OutgoingMessage>::encode(payload.message);
                if (payload.replyingTo) {
                    inner["replyingTo"] = *payload.replyingTo;
                }
            } else if constexpr (std::is_same_v<Case, MailAction::SaveDraft>) {
                inner["draftId"] = payload.draftId;
            } else if constexpr (std::is_same_v<Case, MailAction::DeleteDraft>) {
                inner["remoteId"] = payload.remoteId;
            } else {
                // A case added to the variant without a branch above stops the build here instead
                // of being written as a label.
                static_assert(std::is_same_v<Case, MailAction::Label>);
                inner["_0"] = payload.mailboxId;
            }
        },
        action.value);
    json object = json::object();
    object[std::string(action.caseName())] = std::move(inner);
    return object;
}

// One case, by its key in the payload JSON.
MailAction decodeCase(MailAction::Kind kind, const json& inner)
{
    if (!inner.is_object()) {
        fail("action: the case's value is not an object");
    }
    // There is no default, so a compiler can warn about a kind without a case; the fail below is
    // reached only by a value outside the enumerators.
    switch (kind) {
    case MailAction::Kind::seen:
        return MailAction::setSeen(member<bool>(inner, "_0"));
    case MailAction::Kind::flag:
        return MailAction::setFlagged(member<bool>(inner, "_0"));
    case MailAction::Kind::move:
        return MailAction::move(optionalMember<std::int64_t>(inner, "from"), member<std::int64_t>(inner, "to"));
    case MailAction::Kind::archive:
        return MailAction::archive(optionalMember<std::int64_t>(inner, "from"));
    case MailAction::Kind::trash:
        return MailAction::trash(optionalMember<std::int64_t>(inner, "from"));
    case MailAction::Kind::send: {
        return MailAction::send(
            member<MIME::OutgoingMessage>(inner, "_0"), optionalMember<std::int64_t>(inner, "replyingTo"));
    }
    case MailAction::Kind::draft:
        return MailAction::saveDraft(member<std::int64_t>(inner, "draftId"));
    case MailAction::Kind::deldraft:
        return MailAction::deleteDraft(member<std::string>(inner, "remoteId"));
    case MailAction::Kind::label:
        return MailAction::label(member<std::int64_t>(inner, "_0"));
    }
    fail("action: unknown case");
}

// Throws unless the object names one known case. One known key beside an unknown one is accepted;
// two known keys, or only unknown ones, are refused.
MailAction decodeAction(const json& object)
{
    if (!object.is_object()) {
        fail("action: not an object");
    }
    // Exactly one key must name a case; keys that name none are ignored.
    std::optional<MailAction::Kind> found;
    // Points into object, which outlives the call to decodeCase below.
    const json* inner = nullptr;
    for (const MailAction::Kind kind : allCases<MailAction::Kind>) {
        const auto entry = object.find(std::string(MailAction::caseName(kind)));
        if (entry == object.end()) {
            continue;
        }
        if (found) {
            fail("Invalid number of keys found, expected one.");
        }
        found = kind;
        inner = &*entry;
    }
    if (!found) {
        fail("Invalid number of keys found, expected one.");
    }
    return decodeCase(*found, *inner);
}

// Action and state are required; the other members may be absent. An unknown state name refuses
// the whole payload, so the entry is not taken for a pending one.
QueuePayload decodePayload(const json& object)
{
    if (!object.is_object()) {
        fail("payload: not an object");
    }
    QueuePayload payload;
    payload.messageId = optionalMember<std::int64_t>(object, "messageId");
    payload.action = decodeAction(requiredMember(object, "action"));
    const auto state = enumFromString<QueuedAction::State>(member<std::string>(object, "state"));
    if (!state) {
        fail("state: not a state");
    }
    payload.state = *state;
    // Handled apart from optionalMember because the date is stored as a number of seconds and
    // needs its own range check.
    if (const auto notBefore = object.find("notBefore"); notBefore != object.end() && !notBefore->is_null()) {
        payload.notBefore = dateFromReferenceSeconds(*notBefore);
    }
    // encode writes this member only when it is true, so absence reads as false.
    payload.sendAttempted = optionalMember<bool>(object, "sendAttempted").value_or(false);
    payload.remoteDraftId = optionalMember<std::string>(object, "remoteDraftId");
    return payload;
}

}  // namespace

QueueStore::QueueStore(MailStore store)
    : store_(std::move(store))
{
}

// Empty optionals are left out rather than written as null, which decodePayload reads the same
// way. The attempt count, last error and creation time are not part of the text: they live in
// columns of the row, and whoever rewrites a row must set those separately, as changeEntry does.
std::string QueueStore::encode(const QueuePayload& payload)
{
    json object = json::object();
    if (payload.messageId) {
        object["messageId"] = *payload.messageId;
    }
    object["action"] = encodeAction(payload.action);
    object["state"] = std::string(toString(payload.state));
    if (payload.notBefore) {
        // Stored in the unit dateFromReferenceSeconds reads back; the two must stay a pair.
        object["notBefore"] = StoredForms::secondsSinceReferenceDate(*payload.notBefore);
    }
    if (payload.sendAttempted) {
        object["sendAttempted"] = true;
    }
    if (payload.remoteDraftId) {
        object["remoteDraftId"] = *payload.remoteDraftId;
    }
    return StoredForms::writeJson(object);
}

// Returns nothing for a row without an id, since later changes find the row by it, and for a
// payload that cannot be parsed. Only JsonCodingError is treated as unreadable; any other
// exception reaches the caller.
std::optional<QueuedAction> QueueStore::decode(const PendingOperation& row)
{
    if (!row.id) {
        return std::nullopt;
    }
    QueuePayload payload;
    try {
        payload = decodePayload(StoredForms::readJson(row.payload));
    } catch (const JsonCodingError&) {
        return std::nullopt;
    }
    // The op column is not read back: the payload alone says what the action is.
    return QueuedAction{
        .id = *row.id,
        .accountId = row.accountId,
        .messageId = payload.messageId,
        .action = std::move(payload.action),
        .state = payload.state,
        .attempts = row.attempts,
        .notBefore = payload.notBefore,
        .lastError = row.lastError,
        .createdAt = row.createdAt,
        .sendAttempted = payload.sendAttempted,
        .remoteDraftId = std::move(payload.remoteDraftId),
    };
}

// Lists the entries of one account, or of every account when none is given, by ascending id. It
// takes a connection so that callers already inside a write, such as recoverInterruptedActions,
// can read the queue and change it in the same step.
std::vector<QueuedAction> QueueStore::queuedActions(Connection& db, std::optional<std::int64_t> accountId)
{
    // Row by row: one row whose column holds a value of the wrong type (a foreign writer, a damaged
    // file) must not hide the rest of the queue, nor fail every sync that reads it.
    const auto unreadable = [](const RecordDecodingError& error, const std::string& key) {
        Log::warning("sync", "Hoppar över en oläslig rad i kön (" + key + "): " + error.what());
    };
    const std::vector<PendingOperation> rows = accountId
        ? fetchReadable<PendingOperation>(
            db, unreadable, "SELECT * FROM pending_op WHERE account_id = ? ORDER BY id", *accountId)
        : fetchReadable<PendingOperation>(db, unreadable, "SELECT * FROM pending_op ORDER BY id");
    std::vector<QueuedAction> actions;
    actions.reserve(rows.size());
    // A row whose payload does not decode is left out of the list but stays in the table, where
    // discardAction can still delete it by id. The result can therefore be shorter than rows.
    for (const PendingOperation& row : rows) {
        if (auto action = decode(row)) {
            actions.push_back(std::move(*action));
        }
    }
    return actions;
}

}  // namespace corvane
