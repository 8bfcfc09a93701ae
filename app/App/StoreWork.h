#pragma once

#include "App/AppContext.h"
#include "App/WorkQueue.h"

#include <QObject>

#include <memory>
#include <string>
#include <utility>

namespace corvane {

// The store calls of one feature object: each runs with the ready store on the
// feature's own worker, off the GUI thread, in the order given, and its value or error is handed
// back on the GUI thread, until shutdown().
class StoreWork {
public:
    StoreWork(const AppContext& context, QObject& owner, std::string name)
        : context_(context)
        , owner_(owner)
        , stopped_(std::make_shared<bool>(false))
        , worker_(std::move(name), 1)
    {
    }
    ~StoreWork() { shutdown(); }

    // False, and nothing runs, while the store is not ready. `work` takes the store (and, when it
    // accepts one, the worker's stop token) and returns a Value; `done` takes the AsyncResult<Value>. Defined in StoreWorkRun.h, which the feature's
    // source includes, so the views see no storage header.
    template <class Value, class Work, class Done>
    bool run(Work work, Done done);

    // Blocks until the calls queued before this one have finished. For tests.
    void waitUntilIdle() { worker_.waitUntilIdle(); }

    // The call under way finishes, those queued are dropped, and no answer arrives afterwards.
    void shutdown()
    {
        *stopped_ = true;
        worker_.cancel();
    }

private:
    const AppContext& context_;
    QObject& owner_;
    // Read and written on the GUI thread only.
    std::shared_ptr<bool> stopped_;
    WorkQueue worker_;
};

}  // namespace corvane
