/*
 * Stops a listing pass at a repeated page token or at its page limit.
 */
#include "Providers/PageTrail.h"

namespace corvane {

PageTrail::PageTrail(std::size_t maxPages)
    : maxPages_(maxPages)
{
}

bool PageTrail::follow(const std::string& token)
{
    // With maxPages 3 the count starts at 1, so two calls succeed and the third fails.
    if (pagesRead_ >= maxPages_ || !followed_.insert(token).second) {
        return false;
    }
    ++pagesRead_;
    return true;
}

}  // namespace corvane
