#pragma once

#include <string>
#include <vector>

struct fts5_api;

namespace corvane {

class Connection;

namespace SearchIndex {

// FTS5's interface on a connection.
fts5_api* fts5Of(Connection& db);

// The terms of the index for the connection's prefix lookups.
void createTermTable(Connection& db);

// An FTS5 expression with each long prefix phrase spelled out as the index's few terms that
// begin with it: FTS5 would build such a prefix's whole doclist in every statement, while terms
// are read only where a statement seeks. Matches the same entries as the expression it stands
// for.
struct ExpandedExpression {
    std::string expression;
    // For each phrase of `expression`, the phrase of the original expression it stands for;
    // empty when they are the same phrases.
    std::vector<int> phrases;
    // Whether an entry matches only if it matches every phrase of the original expression, as
    // where it is of the search field's form.
    bool conjunction = false;
    // Whether a phrase of the conjunction is a long prefix that begins no term, so that no entry
    // matches and the index need not be asked again.
    bool matchesNothing = false;
};

// The expression expanded in the caller's read; unchanged where its form is not the search
// field's (quoted phrases, a column before some, joined by spaces or AND) or a prefix is short,
// served by the prefix index, or begins too many terms.
ExpandedExpression expandPrefixes(Connection& db, const std::string& expression);

}  // namespace SearchIndex

}  // namespace corvane
