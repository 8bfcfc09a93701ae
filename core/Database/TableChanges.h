#pragma once

#include <set>
#include <string>

namespace corvane {

// Tables changed by the statements a connection ran since it was last asked.
struct TableChanges {
    std::set<std::string> written;
    // Tables rows were deleted from (or replaced in): foreign-key actions reach further
    // tables from these without SQLite reporting them.
    std::set<std::string> deletedFrom;
    // A table, index, view or trigger was created, altered or dropped.
    bool schemaChanged = false;
    // The whole content was replaced (a restore through the backup API): any table may differ.
    bool allTables = false;

    bool empty() const { return written.empty() && !schemaChanged && !allTables; }

    void merge(TableChanges&& other)
    {
        written.merge(other.written);
        deletedFrom.merge(other.deletedFrom);
        schemaChanged = schemaChanged || other.schemaChanged;
        allTables = allTables || other.allTables;
    }
};

}  // namespace corvane
