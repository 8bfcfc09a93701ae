#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace corvane {

// The page tokens or next links one listing pass has followed. A server that hands back a token
// it already gave, or more pages than the pass can need, is looping: without this check a pager
// would ask it for ever. Not thread-safe; one per pass.
class PageTrail {
public:
    // `maxPages`: the most pages the pass may read, the first one included.
    explicit PageTrail(std::size_t maxPages);

    // Records that the pass goes on to the page `token` names. False when that token was followed
    // before in this pass, or when the pass already read `maxPages` pages: the caller ends the
    // pass as the server's fault.
    [[nodiscard]] bool follow(const std::string& token);

private:
    std::size_t maxPages_;
    std::size_t pagesRead_ = 1;
    std::set<std::string, std::less<>> followed_;
};

}  // namespace corvane
