/*
 * Keeps the tables changed on a connection in a stack of open savepoints, with outside_ beneath it
 * for changes made while none is open. Recording adds to the top of the stack; a release moves
 * changes down to the level below, and a rollback to a savepoint drops them. take() collects from
 * every level at once, and transactionEnded() folds the stack into outside_.
 */
#include "Database/ChangeTracker.h"

#include <algorithm>
#include <iterator>
#include <strings.h>
#include <utility>

namespace corvane {

TableChanges& ChangeTracker::innermost()
{
    return savepoints_.empty() ? outside_ : savepoints_.back().changes;
}

void ChangeTracker::record(
    const std::set<std::string>& written, const std::set<std::string>& deletedFrom, bool schemaChanged)
{
    TableChanges& changes = innermost();
    changes.written.insert(written.begin(), written.end());
    changes.deletedFrom.insert(deletedFrom.begin(), deletedFrom.end());
    changes.schemaChanged = changes.schemaChanged || schemaChanged;
}

void ChangeTracker::recordAllTables()
{
    innermost().allTables = true;
}

std::vector<ChangeTracker::Savepoint>::iterator ChangeTracker::find(std::string_view name)
{
    // SQLite matches savepoint names without regard to ASCII case.
    const std::string wanted(name);
    // Searching from the back finds the newest of several savepoints with one name. base() points
    // one past the match, so prev() steps back onto it: with a, b, a open, "A" gives index 2.
    const auto found = std::find_if(savepoints_.rbegin(), savepoints_.rend(),
        [&](const Savepoint& savepoint) { return strcasecmp(savepoint.name.c_str(), wanted.c_str()) == 0; });
    return found == savepoints_.rend() ? savepoints_.end() : std::prev(found.base());
}

void ChangeTracker::apply(const SavepointOperation& operation)
{
    if (operation.kind == SavepointOperation::Kind::begin) {
        savepoints_.push_back(Savepoint{operation.name, {}});
        return;
    }
    const auto savepoint = find(operation.name);
    if (savepoint == savepoints_.end()) {
        return;
    }
    if (operation.kind == SavepointOperation::Kind::rollbackTo) {
        // The savepoint stays open, empty; the ones inside it are gone.
        savepoint->changes = {};
        savepoints_.erase(std::next(savepoint), savepoints_.end());
        return;
    }
    TableChanges released;
    for (auto inner = savepoint; inner != savepoints_.end(); ++inner) {
        released.merge(std::move(inner->changes));
    }
    savepoints_.erase(savepoint, savepoints_.end());
    // Only after the erase does innermost() mean the level below the released savepoint, or
    // outside_ if that was the outermost.
    innermost().merge(std::move(released));
}

void ChangeTracker::transactionEnded()
{
    for (Savepoint& savepoint : savepoints_) {
        outside_.merge(std::move(savepoint.changes));
    }
    savepoints_.clear();
}

TableChanges ChangeTracker::take()
{
    TableChanges taken = std::exchange(outside_, {});
    // Empties each savepoint but leaves it open, so a later release or rollback still finds its
    // name.
    for (Savepoint& savepoint : savepoints_) {
        taken.merge(std::exchange(savepoint.changes, {}));
    }
    return taken;
}

}  // namespace corvane
