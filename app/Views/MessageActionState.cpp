/*
 * Reduces a set of messages to two flags and a set of account ids, read either from messages in
 * hand or from ids looked up in the model.
 */
#include "Views/MessageActionState.h"

#include "App/AppModel.h"

namespace corvane {

MessageActionState MessageActionState::of(const std::vector<Message>& messages)
{
    MessageActionState state;
    for (const Message& message : messages) {
        state.anyUnread = state.anyUnread || !message.isSeen;
        state.anyUnflagged = state.anyUnflagged || !message.isFlagged;
        state.accounts.insert(message.accountId);
    }
    return state;
}

MessageActionState MessageActionState::of(const AppModel& model, const std::vector<std::int64_t>& ids)
{
    return of(model.messages(ids));
}

// No messages gives nullopt, just as two accounts do.
std::optional<std::int64_t> MessageActionState::singleAccount() const
{
    return accounts.size() == 1 ? std::optional(*accounts.begin()) : std::nullopt;
}

}  // namespace corvane
