#pragma once

#include "App/AppContext.h"
#include "App/AsyncResult.h"
#include "App/WorkQueue.h"
#include "Storage/MailStore.h"

#include <QMetaObject>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace corvane {

// The store calls of one automation feature object: each runs with the ready store on the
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

    // False, and nothing runs, while the store is not ready.
    template <class Value, class Work, class Done>
    bool run(Work work, Done done)
    {
        const MailStore* store = context_.state().store();
        if (!store || *stopped_) {
            return false;
        }
        worker_.post([owner = &owner_, stopped = stopped_, store = *store, work = std::move(work),
                         done = std::move(done)](std::stop_token) mutable {
            std::optional<AsyncResult<Value>> result;
            try {
                result.emplace(AsyncResult<Value>::success(work(store)));
            } catch (...) {
                result.emplace(AsyncResult<Value>::failure(std::current_exception()));
            }
            // Dropped with the owner, and after shutdown().
            QMetaObject::invokeMethod(
                owner,
                [stopped, done = std::move(done), result = std::move(*result)] {
                    if (!*stopped) {
                        done(result);
                    }
                },
                Qt::QueuedConnection);
        });
        return true;
    }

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
