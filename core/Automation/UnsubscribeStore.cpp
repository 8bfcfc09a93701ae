/*
 * Stores the unsubscribe headers of messages, works out how a list can be left, and logs each
 * unsubscribe by sender. The headers are kept raw and parsed at each use. queueUnsubscribeMail()
 * goes from the stored message through its parsed options and a chosen identity to a queued mail
 * and a log row, all in one transaction. fallbackRequest() queues nothing: it only describes a
 * mail or a web page for the user to confirm. Both pick the sender address with sendingIdentity().
 */
#include "Automation/UnsubscribeStore.h"

#include "Automation/UnsubscribeError.h"
#include "Coding/StoredForms.h"
#include "Database/Connection.h"
#include "Database/RecordMapping.h"
#include "Database/Statement.h"
#include "MIME/OutgoingMessage.h"
#include "Platform/Ascii.h"
#include "Queue/MailAction.h"
#include "Queue/QueueStore.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"

#include <algorithm>
#include <set>

namespace corvane {

namespace {

using TimePoint = UnsubscribeStore::TimePoint;

std::vector<Identity> identities(Connection& db, std::int64_t accountId)
{
    // The order matters to sendingIdentity(), which takes the first match: default identities come
    // first, the others follow by address.
    return fetchAll<Identity>(db, "SELECT * FROM identity WHERE account_id = ? ORDER BY is_default DESC, email", accountId);
}

// Takes an open connection so that it can run in a transaction of its own or inside the one that
// queues the mail. It adds a row and replaces none, which is why unsubscribedAt() asks for the
// latest.
void insertLogRow(Connection& db, std::int64_t accountId, const std::string& sender, ListUnsubscribe::Method method,
    const std::string& target, TimePoint now)
{
    db.execute("INSERT INTO unsubscribe (account_id, sender, method, target, created_at) VALUES (?, ?, ?, ?, ?)",
        accountId, sender, std::string(toString(method)), target, StoredForms::formatDate(now));
}

MIME::OutgoingMessage unsubscribeMail(const Identity& identity, const ListUnsubscribe::Mailto& mailto, TimePoint now)
{
    // An empty stored name is passed on as no name, not as an empty one.
    const EmailAddress from{
        .name = identity.name.empty() ? std::nullopt : std::optional<std::string>(identity.name),
        .address = identity.email,
    };
    // The list's own subject and body are used when its mailto gives them; each falls back to the
    // word "unsubscribe" separately, so a mailto with only a subject still gets a body.
    return MIME::OutgoingMessage{
        .from = from,
        .to = {EmailAddress{.address = mailto.address}},
        .subject = mailto.subject.value_or("unsubscribe"),
        .body = mailto.body.value_or("unsubscribe"),
        .date = now,
        .messageId = MIME::newMessageId(from),
    };
}

}  // namespace

UnsubscribeStore::UnsubscribeStore(MailStore store)
    : store_(std::move(store))
{
}

void UnsubscribeStore::setListUnsubscribe(
    std::int64_t messageId, const std::optional<std::string>& header, const std::optional<std::string>& post) const
{
    // Without a header nothing is written, so a later call that lacks it cannot erase stored
    // values. With one, both columns are replaced together, so a post value never stays beside a
    // header it did not come with.
    if (!header) {
        return;
    }
    store_.database()->writer().write([&](Connection& db) {
        db.execute("UPDATE message SET list_unsubscribe = ?, list_unsubscribe_post = ? WHERE id = ?", header, post,
            messageId);
    });
}

ListUnsubscribe UnsubscribeStore::listUnsubscribe(std::int64_t messageId) const
{
    const std::optional<Message> message = MessageStore(store_).message(messageId);
    // An unknown message gives a default-constructed result here, where queueUnsubscribeMail()
    // throws notAvailable.
    return message ? ListUnsubscribe::parse(message->listUnsubscribe, message->listUnsubscribePost) : ListUnsubscribe{};
}

void UnsubscribeStore::recordUnsubscribe(std::int64_t accountId, const std::string& sender,
    ListUnsubscribe::Method method, const std::string& target, TimePoint now) const
{
    store_.database()->writer().write(
        [&](Connection& db) { insertLogRow(db, accountId, sender, method, target, now); });
}

std::optional<TimePoint> UnsubscribeStore::unsubscribedAt(const std::string& sender) const
{
    return store_.database()->reader().read([&](Connection& db) -> std::optional<TimePoint> {
        // The column's NOCASE collation makes the comparison ignore letter case.
        Statement statement = db.prepare("SELECT MAX(created_at) FROM unsubscribe WHERE sender = ?");
        statement.bind(1, sender);
        if (!statement.step()) {
            return std::nullopt;
        }
        // MAX yields a row even when no entry matches, with NULL as its value, so an unknown
        // sender shows up here and not in step().
        const std::optional<std::string> latest = statement.optionalText(0);
        return latest ? StoredForms::parseDate(*latest) : std::nullopt;
    });
}

// Picks the identity the list most likely knows: one that To or Cc names, else the default, else
// the first. It is empty only when the account has no identities.
std::optional<Identity> UnsubscribeStore::sendingIdentity(
    const Message& message, const std::vector<Identity>& identities)
{
    std::set<std::string> recipients;
    for (const auto* list : {&message.to, &message.cc}) {
        for (const EmailAddress& address : *list) {
            recipients.insert(Ascii::lowercased(address.address));
        }
    }
    // The search runs over the identities, not the recipients, so their order settles ties. With
    // Work (default) listed before Home, mail to Home picks Home, and mail to both picks Work.
    // Both sides are lower-cased, so letter case in ASCII does not matter.
    const auto delivered = std::find_if(identities.begin(), identities.end(),
        [&](const Identity& identity) { return recipients.contains(Ascii::lowercased(identity.email)); });
    if (delivered != identities.end()) {
        return *delivered;
    }
    // Reached when no identity is named in To or Cc, as with a Bcc or a forwarding address.
    const auto byDefault
        = std::find_if(identities.begin(), identities.end(), [](const Identity& identity) { return identity.isDefault; });
    if (byDefault != identities.end()) {
        return *byDefault;
    }
    return identities.empty() ? std::nullopt : std::optional<Identity>(identities.front());
}

std::int64_t UnsubscribeStore::queueUnsubscribeMail(std::int64_t messageId, TimePoint now) const
{
    // Reads and the write in one transaction: what is queued matches what was read.
    return store_.database()->countedWrite([&](Connection& db, MailboxCounters::Changes& counters) {
        const std::optional<Message> message = MessageStore::message(db, messageId);
        if (!message) {
            throw UnsubscribeError::notAvailable();
        }
        const ListUnsubscribe options = ListUnsubscribe::parse(message->listUnsubscribe, message->listUnsubscribePost);
        // Only the mail method counts here; a list that offers just a web page ends in
        // notAvailable.
        if (!options.mailto) {
            throw UnsubscribeError::notAvailable();
        }
        const std::optional<Identity> identity = sendingIdentity(*message, identities(db, message->accountId));
        if (!identity) {
            throw UnsubscribeError::noSender();
        }
        const std::optional<std::int64_t> queued = QueueStore::enqueue(db, counters,
            MailAction::send(unsubscribeMail(*identity, *options.mailto, now)), message->accountId, std::nullopt,
            std::nullopt, now);
        // An empty result means nothing was queued; throwing here keeps the log from recording an
        // unsubscribe that will not be sent.
        if (!queued) {
            throw UnsubscribeError::notAvailable();
        }
        // Logs the From address as stored, which is the sender text unsubscribedAt() has to be
        // asked for, and the list's address as the target.
        insertLogRow(db, message->accountId, message->fromAddr, ListUnsubscribe::Method::mailto,
            options.mailto->address, now);
        return *queued;
    });
}

std::optional<UnsubscribeRequest> UnsubscribeStore::fallbackRequest(
    const Message& message, const ListUnsubscribe& options, const MailStore& store)
{
    // A request refers to its message by id, so a message without one cannot give a request.
    if (!message.id) {
        return std::nullopt;
    }
    // Mail is preferred over the web page when both are offered, provided there is an identity to
    // send from.
    if (options.mailto) {
        std::vector<Identity> found;
        try {
            found = store.database()->reader().read(
                [&](Connection& db) { return identities(db, message.accountId); });
        } catch (const std::exception&) {
            // Counts as an account without identities: the web page may still serve.
        }
        // If the read failed, found is still empty, no identity results and control falls through
        // to the web page. Otherwise the user confirms the address that queueUnsubscribeMail()
        // would choose from the same identities.
        if (const std::optional<Identity> identity = sendingIdentity(message, found)) {
            return UnsubscribeRequest{.messageId = *message.id,
                .sender = message.fromAddr,
                .kind = UnsubscribeRequest::Mailto{.from = identity->email, .to = options.mailto->address}};
        }
    }
    if (options.web) {
        return UnsubscribeRequest{
            .messageId = *message.id, .sender = message.fromAddr, .kind = UnsubscribeRequest::Web{.url = *options.web}};
    }
    return std::nullopt;
}

}  // namespace corvane
