#pragma once

#include "Automation/Screener.h"
#include "Storage/MailStore.h"
#include "Storage/MailboxCounters.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace corvane {

class Connection;

// The screener: per account a switch, a folder for blocked senders' mail and a cursor (setting
// rows), a decision per sender (table screener_sender) and a state per message
// (message.screener_state: "pending" while held, "blocked" once its move to the folder is
// queued). A held message stays in its inbox; the lists and unread counters leave it out. Its
// only server effect is the queued move of blocked senders' mail. Addresses are compared in
// SenderAddress's one form, in code and in SQL alike.
class ScreenerStore {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // Senders screenerSenders() lists at most.
    static constexpr std::int64_t sendersLimit = 1000;

    explicit ScreenerStore(MailStore store);

    // Settings and switching (ScreenerStoreSettings.cpp).
    // Enabled only when the enabled row is exactly "true"; the folder when its row is a decimal id.
    Screener::Settings screenerSettings(std::int64_t accountId) const;
    static Screener::Settings screenerSettings(Connection& db, std::int64_t accountId);
    // Enabling allows every address the account has corresponded with (existing decisions stay)
    // and places the cursor at its newest message, so stored mail is never screened; disabling
    // releases all its held mail and leaves the cursor.
    void setScreener(std::int64_t accountId, bool enabled, TimePoint now) const;
    // Throws ScreenerError and writes nothing for a folder validateScreenerFolder refuses.
    void setScreenerFolder(std::int64_t accountId, std::int64_t mailboxId) const;
    // What ScreenerFolder::refusal allows of the stored mailbox and account: invalidFolder for a
    // missing mailbox or account, one of another account, the inbox, a label other than a Gmail
    // user label, Sent, Drafts or the all-mail pseudo-mailbox; deletingFolder for trash and spam.
    static void validateScreenerFolder(Connection& db, std::int64_t accountId, std::int64_t mailboxId);

    // Screening (ScreenerStoreScreening.cpp): sorts the account's inbox mail above the cursor by
    // sender and returns the moves of blocked senders' mail it queued. One write; the first run
    // only places the cursor, and nothing happens while the screener is off.
    std::int64_t screenNewMail(std::int64_t accountId, TimePoint now) const;
    // The highest message id of the account the screener has had its say on: mail above it may
    // still be held, so nothing else may act on it yet. The newest id while the screener is off
    // or has never run, as its first run only places its cursor there.
    static std::int64_t screenedThrough(Connection& db, std::int64_t accountId);
    // The addresses of every account and identity, normalised.
    static std::unordered_set<std::string> ownAddresses(Connection& db);

    // Decisions (ScreenerStoreDecisions.cpp). Addresses are normalised on the way in.
    // Allows the sender and releases its held mail; mail already blocked stays where it went.
    void approveSender(std::int64_t accountId, const std::string& address, TimePoint now) const;
    // Blocks the sender and queues the move of its held mail to the folder (the account's
    // screener folder without one, which the given folder becomes); returns the moves queued.
    // Throws ScreenerError (noFolder, invalidFolder, deletingFolder) before writing anything.
    std::int64_t blockSender(std::int64_t accountId, const std::string& address, std::optional<std::int64_t> folderId,
        TimePoint now) const;
    // Forgets the decision; the sender's messages keep their state.
    void resetSender(std::int64_t accountId, const std::string& address) const;
    // Clears the held state of the account's held mail (of one sender when given), its unread
    // messages counted again in `counters`.
    static void releasePending(Connection& db, MailboxCounters::Changes& counters, std::int64_t accountId,
        const std::optional<std::string>& address);

    // Listing and counts (ScreenerStoreDecisions.cpp).
    // Newest decisions first, undecided senders last; at most sendersLimit.
    std::vector<Screener::Sender> screenerSenders(
        std::optional<std::int64_t> accountId, std::optional<Screener::Decision> decision) const;
    // Of the given messages, those of the account whose sender is the address, in no set order.
    static std::set<std::int64_t> senderMessages(
        Connection& db, std::int64_t accountId, const std::string& address, const std::vector<std::int64_t>& ids);
    // Pending or blocked; nothing for ordinary mail or a missing message.
    std::optional<Screener::Decision> screenerState(std::int64_t messageId) const;
    // Distinct senders with held mail, over active accounts.
    static std::int64_t screenerPendingCount(Connection& db);
    // Whether some active account has the screener on.
    static bool screenerInUse(Connection& db);

private:
    MailStore store_;
};

}  // namespace corvane
