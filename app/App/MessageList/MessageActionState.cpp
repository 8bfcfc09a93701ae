/*
 * Folds the selected rows into two flags and a set of account ids; with no rows both flags stay
 * false and singleAccount() returns nothing.
 */
#include "App/MessageList/MessageActionState.h"

namespace corvane {

MessageActionState MessageActionState::of(const std::vector<MessageSummary>& rows)
{
    MessageActionState state;
    for (const MessageSummary& row : rows) {
        state.anyUnread = state.anyUnread || !row.isSeen;
        state.anyUnflagged = state.anyUnflagged || !row.isFlagged;
        state.accounts.insert(row.accountId);
    }
    return state;
}

std::optional<std::int64_t> MessageActionState::singleAccount() const
{
    // Two or more accounts also give nothing.
    return accounts.size() == 1 ? std::optional(*accounts.begin()) : std::nullopt;
}

}  // namespace corvane
