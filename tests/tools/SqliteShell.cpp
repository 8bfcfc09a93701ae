// sqlite3 DATABASE [SQL]: runs SQL (or standard input) against DATABASE and prints each
// row as its columns joined by "|", NULL as nothing. Built on the project's own SQLite.
#include <sqlite3.h>

#include <iostream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Lets unique_ptr close the connection on every return from main.
struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

}  // namespace

// Exits with 2 for wrong usage, 1 for an SQLite error and 0 otherwise. Statements ahead of a
// failing one have already run and printed their rows.
int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: sqlite3 DATABASE [SQL]\n";
        return 2;
    }
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open(argv[1], &handle);
    // Owned before the check, since a failed open usually still yields a handle that holds the
    // message and must be closed.
    std::unique_ptr<sqlite3, Closer> db(handle);
    if (opened != SQLITE_OK) {
        std::cerr << "Error: " << sqlite3_errmsg(handle) << "\n";
        return 1;
    }
    const std::string sql
        = argc == 3 ? std::string(argv[2]) : std::string(std::istreambuf_iterator<char>(std::cin), {});
    const char* next = sql.c_str();
    while (*next) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db.get(), next, -1, &statement, &tail) != SQLITE_OK) {
            std::cerr << "Error: " << sqlite3_errmsg(db.get()) << "\n";
            return 1;
        }
        // Each prepare compiles one statement and points tail past it: for "SELECT 1; SELECT 2"
        // the second round starts after the first semicolon.
        next = tail;
        // Only white space or a comment was left, which compiles to no statement.
        if (!statement) {
            continue;
        }
        int result;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                // Numbers are converted to text; NULL comes back as a null pointer.
                const auto* text = sqlite3_column_text(statement, column);
                std::cout << (column ? "|" : "") << (text ? reinterpret_cast<const char*>(text) : "");
            }
            std::cout << "\n";
        }
        sqlite3_finalize(statement);
        if (result != SQLITE_DONE) {
            std::cerr << "Error: " << sqlite3_errmsg(db.get()) << "\n";
            return 1;
        }
    }
    return 0;
}
