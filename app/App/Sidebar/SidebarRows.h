#pragma once

#include "App/Sidebar/SidebarItem.h"

#include <optional>
#include <vector>

// The rows of the sidebar, the marks of an account header and the footer's status item: pure
// functions of the model's values, so the sidebar's rules are tested without widgets.
namespace corvane::SidebarRows {

// Top-level rows are sections: favourites (when any), inboxes, one per account, or the
// no-accounts placeholder.
std::vector<SidebarItem> build(const SidebarInput& input);

// At most one attention mark (re-authorisation before a failed sync), then the paused mark.
std::vector<AccountMark> marks(const Account& account, std::optional<MailService::SyncStatus> status);

// The footer's status item: the first rule that matches.
struct FooterStatus {
    enum class Kind { none, failedSends, offline, syncing, waiting };
    Kind kind = Kind::none;
    // Already localised, counts formatted for the locale.
    QString text;

    friend bool operator==(const FooterStatus&, const FooterStatus&) = default;
};
FooterStatus footer(
    const QueueSummary& queue, const std::optional<std::map<std::int64_t, MailService::SyncStatus>>& syncStatus);

// The account's display name, or its address when the name is empty.
QString accountName(const Account& account);

}  // namespace corvane::SidebarRows
