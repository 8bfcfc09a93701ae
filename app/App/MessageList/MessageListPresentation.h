#pragma once

#include "CoreModel/AccountTree.h"
#include "CoreModel/MailboxSelection.h"

#include <QString>

#include <optional>
#include <vector>

// What the message list shows around its rows: its title, the empty state over it and whether
// rows carry their account's name. Pure functions of the model's values.
namespace corvane::MessageListPresentation {

// What the list knows of the current query's result.
enum class Load {
    // No value of the current query yet: the rows of the last one stay, with no overlay.
    pending,
    delivered,
    failed,
};

// The overlay centred over the list; none while rows show or the query has not answered.
enum class Overlay { none, noResults, noSelection, empty, error };

struct OverlayContent {
    // A symbol of the Icons table.
    QString symbol;
    QString title;
    // Empty when there is none.
    QString description;
};

// The search text counts when it is more than spaces and tabs; line breaks are not trimmed.
bool isSearchActive(const QString& searchText);

QString title(const std::optional<MailboxSelection>& selection, const QString& searchText,
    const std::vector<AccountTree>& accountTrees);

Overlay overlay(Load load, bool hasRows, const std::optional<MailboxSelection>& selection, const QString& searchText);
OverlayContent content(Overlay overlay);

// The account line on the rows: always with "always" (the default); otherwise wherever rows may
// come from several accounts, that is everywhere but a single mailbox or favourite without an
// active search.
bool showAccount(
    const QString& accountOnRows, const std::optional<MailboxSelection>& selection, const QString& searchText);

}  // namespace corvane::MessageListPresentation
