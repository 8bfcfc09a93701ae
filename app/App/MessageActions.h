#pragma once

#include "CoreModel/Mailbox.h"
#include "CoreModel/MessageSummary.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace corvane {

class AppContext;
class ListSelection;
class SidebarState;

// Acts on messages given as the rows the list shows them: read and flag changes, archive, trash
// and move, each queued through the mail service, which applies it to the store at once and
// finds each message's source folder itself; the selection then moves on as
// "afterMoveSelection" says. It reads nothing: what it needs of a message (its id, account and
// flags) is in the row. Without the mail service (the database is not open) nothing is queued.
//
// GUI thread only.
class MessageActions {
public:
    MessageActions(AppContext& context, ListSelection& list, const SidebarState& sidebar);

    // Nothing: toggle. A toggle marks all read (flagged) unless every row already is. Only rows
    // whose flag differs from the target get an action. The selection stays.
    void setSeen(const std::vector<MessageSummary>& rows, std::optional<bool> seen);
    void setFlagged(const std::vector<MessageSummary>& rows, std::optional<bool> flagged);
    // One action per row, in the order given; then selects what "afterMoveSelection" names.
    void archive(const std::vector<MessageSummary>& rows);
    void trash(const std::vector<MessageSummary>& rows);
    // Moves the rows of the target's account (others are skipped) and returns how many were
    // queued; 0 without the mail service or for a mailbox no account tree holds. Moving into the
    // mailbox in view leaves the selection alone.
    int move(const std::vector<MessageSummary>& rows, std::int64_t mailboxId);

    // The mailboxes of the account that its messages may be moved to: all but the selected one,
    // drafts and the all-mail label.
    std::vector<Mailbox> moveTargets(std::int64_t accountId) const;

private:
    struct Flag;
    void setFlag(const std::vector<MessageSummary>& rows, std::optional<bool> value, const Flag& flag);
    // archive() and trash(): the selection moves on once the actions are handed on.
    void remove(const std::vector<MessageSummary>& rows, bool toTrash);

    AppContext& context_;
    ListSelection& list_;
    const SidebarState& sidebar_;
};

}  // namespace corvane
