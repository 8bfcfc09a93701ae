#pragma once

#include "App/Observation.h"

#include <QMetaObject>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace corvane {

// A read of the database kept current on the GUI thread: it runs at once and again after every
// commit that touches what it read (bursts coalesced to the latest state), and each value
// arrives, in commit order, through changed(). Destroying the query stops the read; nothing is
// delivered afterwards. Feature objects make them with observedRead() (ObservedRead.h); a view
// only holds and reads them.
//
// Lives on the GUI thread.
template <class Value>
class LiveQuery final : public Observation {
public:
    // Called on a database thread, each with one result of the read.
    using Deliver = std::function<void(Value)>;
    using Fail = std::function<void(std::exception_ptr)>;
    // Starts the read; answers what stops it, which waits for a callback under way.
    using Start = std::function<std::function<void()>(Deliver deliver, Fail fail)>;

    LiveQuery(Start start, std::shared_ptr<const Clock> clock, std::string subject)
        : Observation(std::move(clock), std::move(subject))
        , start_(std::move(start))
    {
        observe();
    }

    // Delivers the value once, through changed() like any other, without reading anything.
    static std::unique_ptr<LiveQuery> fixed(Value value, std::shared_ptr<const Clock> clock, std::string subject)
    {
        auto query = std::make_unique<LiveQuery>(Start(), std::move(clock), std::move(subject));
        QMetaObject::invokeMethod(
            query.get(),
            [query = query.get(), generation = query->nextGeneration(), value = std::move(value)]() mutable {
                query->deliver(generation, std::move(value));
            },
            Qt::QueuedConnection);
        return query;
    }

    // The read is stopped before the object goes, so no callback reaches it afterwards.
    ~LiveQuery() override { stop(); }

    // Nothing until the first read has delivered.
    const std::optional<Value>& value() const noexcept { return value_; }

    // Calls `handler` with each value read, while `context` lives; a failed read calls nothing,
    // so the receiver keeps its last value.
    void onValue(QObject* context, std::function<void(const Value&)> handler)
    {
        connect(this, &Observation::changed, context, [this, handler = std::move(handler)] {
            if (phase() == Phase::ready && value_) {
                handler(*value_);
            }
        });
    }

protected:
    void restart() override
    {
        stop();
        observe();
    }

private:
    void observe()
    {
        if (!start_) {
            return;
        }
        const std::uint64_t generation = nextGeneration();
        // Both callbacks run on a database thread; they only post. stop() waits for one under
        // way, so `this` is alive while they post.
        stop_ = start_(
            [this, generation](Value value) {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, value = std::move(value)]() mutable { deliver(generation, std::move(value)); },
                    Qt::QueuedConnection);
            },
            [this, generation](std::exception_ptr error) {
                logFailure(error);
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, detail = describe(error)]() mutable {
                        if (isCurrent(generation)) {
                            failedWith(std::move(detail));
                        }
                    },
                    Qt::QueuedConnection);
            });
    }

    void stop()
    {
        if (std::function<void()> stop = std::exchange(stop_, nullptr)) {
            stop();
        }
    }

    void deliver(std::uint64_t generation, Value value)
    {
        if (!isCurrent(generation)) {
            return;
        }
        value_ = std::move(value);
        delivered();
    }

    Start start_;
    std::function<void()> stop_;
    std::optional<Value> value_;
};

}  // namespace corvane
