#pragma once

#include "App/AsyncResult.h"
#include "App/WorkQueue.h"

#include <QMetaObject>
#include <QObject>

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

namespace corvane {

// Runs `work` on the queue and hands its value, or the error it threw, to `done` on the thread of
// `context`. The queue must be cancelled or finished before `context` goes, so no answer can
// outlive it; an answer still queued when `context` is destroyed is dropped by Qt.
template <class Value, class Work>
void postWork(WorkQueue& queue, QObject* context, Work work, std::function<void(AsyncResult<Value>)> done)
{
    queue.post([context, work = std::move(work), done = std::move(done)](std::stop_token stop) mutable {
        std::optional<AsyncResult<Value>> result;
        try {
            result.emplace(AsyncResult<Value>::success(work(stop)));
        } catch (...) {
            result.emplace(AsyncResult<Value>::failure(std::current_exception()));
        }
        QMetaObject::invokeMethod(
            context, [done = std::move(done), result = std::move(*result)] { done(result); }, Qt::QueuedConnection);
    });
}

}  // namespace corvane
