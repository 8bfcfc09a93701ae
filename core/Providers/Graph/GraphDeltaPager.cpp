/*
 * Fetches linked pages on a background thread into a queue that a reader empties in batches. The
 * constructor queues the first page and starts the thread only if that page has a next link. `run`
 * fetches while there is room, and `take` empties the queue and wakes it again. Once the thread
 * runs, `mutex_` guards the queue, `finished_` and `failure_`, and `changed_` signals in both
 * directions.
 */
#include "Providers/Graph/GraphDeltaPager.h"

#include <utility>

namespace corvane {

// A `pagesAhead` of 0 is raised to 1, or the thread would wait for room that never comes.
GraphDeltaPager::GraphDeltaPager(GraphDeltaPage first, Fetch fetch, std::size_t pagesAhead, std::size_t maxPages)
    : fetch_(std::move(fetch))
    , pagesAhead_(pagesAhead < 1 ? 1 : pagesAhead)
    , trail_(maxPages)
{
    std::optional<std::string> nextLink = first.nextLink;
    pages_.push_back(std::move(first));
    if (nextLink) {
        thread_ = std::jthread([this, link = std::move(*nextLink)](std::stop_token stop) { run(stop, link); });
    } else {
        finished_ = true;
    }
}

void GraphDeltaPager::run(std::stop_token stop, std::string nextLink)
{
    while (true) {
        {
            std::unique_lock lock(mutex_);
            // The second test catches a stop requested while there is room.
            if (!changed_.wait(lock, stop, [&] { return pages_.size() < pagesAhead_; }) || stop.stop_requested()) {
                return;
            }
        }
        std::exception_ptr failure;
        try {
            if (!trail_.follow(nextLink)) {
                throw GraphError::invalidResponse();
            }
            // Fetching happens without the lock, so `take` can hand over pages meanwhile.
            GraphDeltaPage page = fetch_(nextLink);
            std::optional<std::string> following = page.nextLink;
            std::lock_guard lock(mutex_);
            pages_.push_back(std::move(page));
            if (!following) {
                finished_ = true;
                changed_.notify_all();
                return;
            }
            nextLink = std::move(*following);
            changed_.notify_all();
            continue;
        } catch (...) {
            failure = std::current_exception();
        }
        // Handed over only once this thread's handler has ended, so the reader that rethrows it
        // holds its last reference and frees it on its own thread.
        std::lock_guard lock(mutex_);
        failure_ = std::move(failure);
        finished_ = true;
        changed_.notify_all();
        return;
    }
}

std::vector<GraphDeltaPage> GraphDeltaPager::take()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !pages_.empty() || finished_; });
    // Queued pages go out first. The exchange clears the failure, so a later call returns empty.
    if (pages_.empty() && failure_) {
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
    std::vector<GraphDeltaPage> taken(
        std::make_move_iterator(pages_.begin()), std::make_move_iterator(pages_.end()));
    pages_.clear();
    changed_.notify_all();
    return taken;
}

}  // namespace corvane
