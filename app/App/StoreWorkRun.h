/*
 * Carries a store call to the feature's worker and its outcome back to the owner's thread. run()
 * posts the work, the worker wraps the value or exception in an AsyncResult, and a queued call
 * hands that to `done`.
 */
#pragma once

#include "App/AsyncResult.h"
#include "App/StoreWork.h"
#include "Storage/MailStore.h"

#include <QMetaObject>

#include <exception>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace corvane {

// True means only that the work was queued; after a shutdown() `done` is not called.
template <class Value, class Work, class Done>
bool StoreWork::run(Work work, Done done)
{
    const MailStore* store = context_.state().store();
    if (!store || *stopped_) {
        return false;
    }
    // The task holds its own copy of the store and shares the stop flag, so it reads neither
    // through the context nor through this object.
    worker_.post([owner = &owner_, stopped = stopped_, store = *store, work = std::move(work),
                     done = std::move(done)](std::stop_token stop) mutable {
        std::optional<AsyncResult<Value>> result;
        try {
            // Work that waits on the network takes the stop token, so shutdown() does not wait it out.
            if constexpr (std::is_invocable_v<Work&, const MailStore&, std::stop_token>) {
                result.emplace(AsyncResult<Value>::success(work(store, stop)));
            } else {
                result.emplace(AsyncResult<Value>::success(work(store)));
            }
        } catch (...) {
            result.emplace(AsyncResult<Value>::failure(std::current_exception()));
        }
        // Dropped with the owner, and after shutdown().
        QMetaObject::invokeMethod(
            owner,
            [stopped, done = std::move(done), result = std::move(*result)] {
                // Tested at delivery, because shutdown() may come after the answer was queued.
                if (!*stopped) {
                    done(result);
                }
            },
            Qt::QueuedConnection);
    });
    return true;
}

}  // namespace corvane
