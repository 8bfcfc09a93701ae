#pragma once

#include "Attachments/AttachmentItem.h"
#include "Attachments/AttachmentKind.h"
#include "Attachments/AttachmentQuery.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The date filter of the attachment library.
enum class LibraryPeriod { all, week, month, year };

std::string_view toString(LibraryPeriod period);

namespace LibraryPeriods {

inline constexpr std::array<LibraryPeriod, 4> allCases{
    LibraryPeriod::all, LibraryPeriod::week, LibraryPeriod::month, LibraryPeriod::year};
std::optional<LibraryPeriod> fromString(std::string_view rawValue);
// The menu entry's localisation key.
const char* labelKey(LibraryPeriod period);
// The lower bound in the calendar of `now`'s time zone: 7 days, 1 month or 1 year back with the
// time of day kept and a missing day of month clamped to the month's last day; nothing for all.
std::optional<QDateTime> since(LibraryPeriod period, const QDateTime& now);

}  // namespace LibraryPeriods

// The menus of the library's filter bar. The period's bound is fixed when the period is chosen,
// so the query stays the same (and its observation keeps running) until a menu changes.
struct LibraryFilters {
    std::optional<AttachmentKind> kind;
    std::optional<std::string> sender;
    LibraryPeriod period = LibraryPeriod::all;
    std::optional<QDateTime> since;
    std::optional<std::int64_t> accountId;

    void setPeriod(LibraryPeriod chosen, const QDateTime& now);

    // The library's query: the search text as typed, the contact of the sidebar selection, at
    // most 1000 rows.
    AttachmentQuery query(const QString& searchText, const std::optional<std::string>& contact) const;
    // A menu away from its first entry, or a search text that is more than spaces and tabs.
    bool isFiltered(const QString& searchText) const;

    friend bool operator==(const LibraryFilters&, const LibraryFilters&) = default;
};

namespace LibraryTexts {

// "attachments.kind." followed by the kind's raw value.
const char* kindLabelKey(AttachmentKind kind);
// The kind label, localised.
QString kindLabel(AttachmentKind kind);
// Name (or address), a blank and the count in parentheses.
QString senderEntry(const std::optional<std::string>& name, const std::string& address, std::int64_t count);
// "attachments.countOne", or "attachments.count " with the number.
QString count(std::size_t items);

}  // namespace LibraryTexts

// The selection after a new list arrived: the ids still listed, or nothing when every selected id
// is still listed (the selection is then left as it is).
std::optional<std::set<std::int64_t>> keptSelection(
    const std::set<std::int64_t>& selection, const std::vector<AttachmentItem>& items);
// The listed items whose id is selected, in list order.
std::vector<AttachmentItem> selectedItems(
    const std::vector<AttachmentItem>& items, const std::set<std::int64_t>& selection);

}  // namespace corvane
