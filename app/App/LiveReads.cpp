/*
 * Builds the queries behind the message list, an opened message and the account problems. Each
 * method takes the store from the context's state, gives null without one, and otherwise hands
 * observedRead a lambda that does the reading on whatever connection it is given. The lambdas
 * capture ids, text, selection and clock by value, so a query does not depend on the arguments of
 * the call that made it.
 */
#include "App/LiveReads.h"

#include "App/AppContext.h"
#include "App/ObservedRead.h"
#include "CoreModel/AccountStatus.h"
#include "Database/RecordMapping.h"
#include "Ingestion/Ingestion.h"
#include "Storage/MessageListStore.h"
#include "Storage/MessageStore.h"
#include "Storage/Records.h"
#include "Storage/SearchQuery.h"
#include "Storage/SearchStore.h"

#include <string>
#include <utility>

namespace corvane {

LiveReads::LiveReads(const AppContext& context)
    : context_(context)
{
}

std::unique_ptr<LiveQuery<std::vector<MessageSummary>>> LiveReads::messageSummaries(
    const std::optional<MailboxSelection>& selection, const QString& search) const
{
    const MailStore* store = context_.state().store();
    if (!store) {
        return nullptr;
    }
    using Rows = std::vector<MessageSummary>;
    const std::string text = search.trimmed().toStdString();
    const std::shared_ptr<const Clock> clock = context_.clock();

    if (!text.empty()) {
        SearchStore::SearchScope scope = SearchStore::SearchScope::allAccounts();
        // The setting narrows the search only when the selection has a mailbox id; without one the
        // scope stays at all accounts. The scope is captured with the query, so a later change of
        // the setting or the selection needs a new query.
        if (context_.userDefault(QStringLiteral("searchScope")).toString() == QStringLiteral("mailbox")) {
            if (const std::optional<std::int64_t> mailboxId = selection ? selection->mailboxId() : std::nullopt) {
                scope = SearchStore::SearchScope::mailbox(*mailboxId);
            }
        }
        // Parsed at each read, so dates follow the time zone of the moment.
        return observedRead<Rows>(
            store->database(),
            [text, scope, clock, database = store->database()](Connection& db) {
                // The search also takes the database's reader, which is why the lambda captures
                // the database besides receiving db. The clock is asked inside the lambda, so a
                // repeated read uses the time of that read.
                return SearchStore::search(
                    db, SearchQuery::parse(text), scope, searchLimit, clock->now(), &database->reader());
            },
            clock, "sökningen");
    }
    if (!selection) {
        // With neither search nor selection the caller still gets a query, with no rows, so null
        // keeps its one meaning: there is no store.
        return LiveQuery<Rows>::fixed({}, clock, "meddelandelistan");
    }
    return observedRead<Rows>(
        store->database(),
        [selection = *selection, clock](
            Connection& db) { return MessageListStore::messageSummaries(db, selection, listLimit, clock->now()); },
        clock, "meddelandelistan");
}

std::unique_ptr<LiveQuery<std::optional<MessageDetail>>> LiveReads::messageDetail(std::int64_t id) const
{
    const MailStore* store = context_.state().store();
    if (!store) {
        return nullptr;
    }
    return observedRead<std::optional<MessageDetail>>(
        store->database(),
        [id](Connection& db) -> std::optional<MessageDetail> {
            std::optional<Message> message = MessageStore::message(db, id);
            if (!message) {
                return std::nullopt;
            }
            const std::optional<Account> account = fetchByKey<Account>(db, message->accountId);
            // The account is looked up before this because the message is moved from here. A
            // message whose account row is not found is still shown, with indigo and imap as
            // defaults.
            return MessageDetail{
                .message = std::move(*message),
                .accountColor = account ? account->color : "indigo",
                .accountKind = account ? account->kind : AccountKind::imap,
            };
        },
        context_.clock(), "meddelandet");
}

std::unique_ptr<LiveQuery<LiveReads::Problems>> LiveReads::problems() const
{
    const MailStore* store = context_.state().store();
    if (!store) {
        return nullptr;
    }
    return observedRead<Problems>(
        store->database(),
        [](Connection& db) {
            Problems problems;
            // Accounts in another status are never looked up, whatever rows they left behind.
            const std::vector<Account> accounts = fetchAll<Account>(
                db, "SELECT * FROM account WHERE status = ?", std::string(toString(AccountStatus::error)));
            for (const Account& account : accounts) {
                if (!account.id) {
                    continue;
                }
                // An account in error with no stored problem gets no entry: if accounts 3 and 7
                // are in error and only 7 has a problem, the map holds key 7 alone.
                if (const std::optional<AccountProblem> problem = Ingestion::problem(db, *account.id)) {
                    problems.emplace(*account.id, *problem);
                }
            }
            return problems;
        },
        context_.clock(), "kontoproblemen");
}

}  // namespace corvane
