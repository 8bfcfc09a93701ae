#pragma once

#include "App/AsyncResult.h"
#include "App/StoreWork.h"
#include "Storage/MailStore.h"

#include <QMetaObject>

#include <exception>
#include <optional>
#include <utility>

namespace corvane {

template <class Value, class Work, class Done>
bool StoreWork::run(Work work, Done done)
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

}  // namespace corvane
