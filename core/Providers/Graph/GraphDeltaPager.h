#pragma once

#include "Providers/Graph/GraphAPI.h"
#include "Providers/PageTrail.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane {

// Follows a folder's next links on its own thread, a bounded number of pages ahead of the reader,
// so that the store's writes overlap the server's answers and a slow write is made up by taking
// several pages in one write. A next link that came before in this pass, or one more page than
// `maxPages`, fails the pass as GraphError invalidResponse: the server is looping.
class GraphDeltaPager {
public:
    using Fetch = std::function<GraphDeltaPage(const std::string& nextLink)>;

    // Starts fetching behind `first` at once. `fetch` runs on the pager's thread; it should honour
    // the caller's stop token, since destroying the pager waits for the page in flight.
    GraphDeltaPager(GraphDeltaPage first, Fetch fetch, std::size_t pagesAhead, std::size_t maxPages);
    GraphDeltaPager(const GraphDeltaPager&) = delete;
    GraphDeltaPager& operator=(const GraphDeltaPager&) = delete;

    // Waits for a page, then hands over every page that has arrived, in order; empty once the
    // last page was handed over. A failed fetch is rethrown here, after the pages before it.
    std::vector<GraphDeltaPage> take();

private:
    void run(std::stop_token stop, std::string nextLink);

    Fetch fetch_;
    std::size_t pagesAhead_;
    // Only the pager's thread touches it.
    PageTrail trail_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<GraphDeltaPage> pages_;
    std::exception_ptr failure_;
    bool finished_ = false;
    // Last, so that it stops and joins before the rest goes.
    std::jthread thread_;
};

}  // namespace corvane
