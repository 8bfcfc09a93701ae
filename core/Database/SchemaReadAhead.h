#pragma once

#include <filesystem>

namespace corvane {

// Asks the kernel to read the pages of the database file's schema at once, as a connection's
// first statement will need them: SQLite reads them one at a time, each a wait for the disk
// after a start. The schema's root is the file's first page, whose cells name the pages below
// it. Only a hint: a file that is not a database, or whose schema is a single page, is left
// alone, and pages the log holds newer copies of are still read from there.
void readSchemaAhead(const std::filesystem::path& file);

}  // namespace corvane
