/*
 * Turns the filter bar's choices into a database query and into localised labels, and carries a
 * selection over to a new list. Choosing a period computes its lower bound once; query() then only
 * converts that stored bound, so repeated calls with the same input give equal queries. The
 * selection helpers work on attachment ids, not rows, because rows move when the list changes.
 */
#include "App/Attachments/LibraryFilters.h"

#include "App/LocaleNumber.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace corvane {

namespace {

// Matches beyond this many are not part of the list.
constexpr std::int64_t pageLimit = 1000;

}  // namespace

std::string_view toString(LibraryPeriod period)
{
    switch (period) {
    case LibraryPeriod::all:
        return "all";
    case LibraryPeriod::week:
        return "week";
    case LibraryPeriod::month:
        return "month";
    case LibraryPeriod::year:
        return "year";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new period is not handled.
    return "all";
}

// Searches by toString, so the two cannot drift apart. The match is exact: "week" is found, "Week"
// gives nothing.
std::optional<LibraryPeriod> LibraryPeriods::fromString(std::string_view rawValue)
{
    for (const LibraryPeriod period : allCases) {
        if (toString(period) == rawValue) {
            return period;
        }
    }
    return std::nullopt;
}

const char* LibraryPeriods::labelKey(LibraryPeriod period)
{
    switch (period) {
    case LibraryPeriod::all:
        return QT_TRID_NOOP("attachments.filter.anyDate");
    case LibraryPeriod::week:
        return QT_TRID_NOOP("attachments.filter.week");
    case LibraryPeriod::month:
        return QT_TRID_NOOP("attachments.filter.month");
    case LibraryPeriod::year:
        return QT_TRID_NOOP("attachments.filter.year");
    }
    return QT_TRID_NOOP("attachments.filter.anyDate");
}

std::optional<QDateTime> LibraryPeriods::since(LibraryPeriod period, const QDateTime& now)
{
    // Calendar arithmetic in now's own zone: addMonths and addYears clamp to the month's last day
    // and keep the wall-clock time across a change of UTC offset.
    switch (period) {
    case LibraryPeriod::all:
        return std::nullopt;
    case LibraryPeriod::week:
        return now.addDays(-7);
    // From 31 March this gives 28 February, or 29 February in a leap year.
    case LibraryPeriod::month:
        return now.addMonths(-1);
    case LibraryPeriod::year:
        return now.addYears(-1);
    }
    return std::nullopt;
}

// Period and bound must change together, so set them through here. Choosing the same period again
// moves the bound to the new now.
void LibraryFilters::setPeriod(LibraryPeriod chosen, const QDateTime& now)
{
    period = chosen;
    since = LibraryPeriods::since(chosen, now);
}

AttachmentQuery LibraryFilters::query(const QString& searchText, const std::optional<std::string>& contact) const
{
    std::optional<std::chrono::system_clock::time_point> bound;
    if (since) {
        // Milliseconds since the epoch are independent of the time zone, so the bound is the same
        // instant whatever zone since was expressed in.
        bound = std::chrono::system_clock::time_point(std::chrono::milliseconds(since->toMSecsSinceEpoch()));
    }
    return AttachmentQuery{.text = searchText.toStdString(),
        .kind = kind,
        .sender = sender,
        .since = bound,
        .accountId = accountId,
        .contact = contact,
        .limit = pageLimit};
}

// Looks at the period rather than the bound. A text of only blanks does not count here, although
// query() still passes it on unchanged.
bool LibraryFilters::isFiltered(const QString& searchText) const
{
    const auto blank = [](QChar character) { return character == QLatin1Char(' ') || character == QLatin1Char('\t'); };
    const bool hasText = std::any_of(searchText.begin(), searchText.end(), [&](QChar c) { return !blank(c); });
    return kind || sender || period != LibraryPeriod::all || accountId || hasText;
}

// The keys are spelled out as literals inside QT_TRID_NOOP so that the translation tools can
// extract them; a key assembled at run time would be missed.
const char* LibraryTexts::kindLabelKey(AttachmentKind kind)
{
    switch (kind) {
    case AttachmentKind::pdf:
        return QT_TRID_NOOP("attachments.kind.pdf");
    case AttachmentKind::image:
        return QT_TRID_NOOP("attachments.kind.image");
    case AttachmentKind::document:
        return QT_TRID_NOOP("attachments.kind.document");
    case AttachmentKind::spreadsheet:
        return QT_TRID_NOOP("attachments.kind.spreadsheet");
    case AttachmentKind::presentation:
        return QT_TRID_NOOP("attachments.kind.presentation");
    case AttachmentKind::archive:
        return QT_TRID_NOOP("attachments.kind.archive");
    case AttachmentKind::audio:
        return QT_TRID_NOOP("attachments.kind.audio");
    case AttachmentKind::video:
        return QT_TRID_NOOP("attachments.kind.video");
    case AttachmentKind::calendar:
        return QT_TRID_NOOP("attachments.kind.calendar");
    case AttachmentKind::other:
        return QT_TRID_NOOP("attachments.kind.other");
    }
    return QT_TRID_NOOP("attachments.kind.other");
}

QString LibraryTexts::kindLabel(AttachmentKind kind)
{
    // The key is only known at run time, so it is looked up by id with a null context, as qtTrId
    // does.
    return QCoreApplication::translate(nullptr, kindLabelKey(kind));
}

QString LibraryTexts::senderEntry(const std::optional<std::string>& name, const std::string& address, std::int64_t count)
{
    // An empty name is treated like a missing one and the address is shown.
    const std::string& shown = name && !name->empty() ? *name : address;
    return QString::fromStdString(shown) + QStringLiteral(" (") + localeNumber(count) + QLatin1Char(')');
}

QString LibraryTexts::count(std::size_t items)
{
    // Zero takes the plural text, as do two and more.
    return items == 1 ? qtTrId("attachments.countOne")
                      : qtTrId("attachments.count ").arg(QLocale().toString(static_cast<qulonglong>(items)));
}

std::optional<std::set<std::int64_t>> keptSelection(
    const std::set<std::int64_t>& selection, const std::vector<AttachmentItem>& items)
{
    std::set<std::int64_t> listed;
    for (const AttachmentItem& item : items) {
        listed.insert(item.id());
    }
    std::set<std::int64_t> kept;
    // set_intersection needs both ranges sorted, which the sets guarantee. With 3, 5 and 9
    // selected and 9, 3 and 4 listed, kept becomes 3 and 9.
    std::set_intersection(
        selection.begin(), selection.end(), listed.begin(), listed.end(), std::inserter(kept, kept.end()));
    // kept is a subset of selection, so equal sizes mean equal sets. An empty selection therefore
    // gives nothing, while a selection with no id left gives an empty set, which tells the caller
    // to clear it.
    if (kept.size() == selection.size()) {
        return std::nullopt;
    }
    return kept;
}

std::vector<AttachmentItem> selectedItems(
    const std::vector<AttachmentItem>& items, const std::set<std::int64_t>& selection)
{
    std::vector<AttachmentItem> chosen;
    // Walking the items rather than the ids keeps list order and skips ids no longer listed.
    for (const AttachmentItem& item : items) {
        if (selection.contains(item.id())) {
            chosen.push_back(item);
        }
    }
    return chosen;
}

}  // namespace corvane
