#pragma once

#include "App/Observation.h"
#include "Platform/Log.h"
#include "Storage/AppDatabase.h"
#include "Database/DatabaseObservation.h"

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

class Connection;

// A read of the database kept current on the GUI thread: it runs at once on a reader connection
// and again after every commit that touches the tables it read (bursts coalesced to the latest
// state), and each value arrives, in commit order, through changed(). Destroying the query stops
// the read; nothing is delivered afterwards.
//
// Lives on the GUI thread. The read runs on the database's observation threads, so it must only
// use its connection and what it captured by value.
template <class Value>
class LiveQuery final : public Observation {
public:
    using Fetch = std::function<Value(Connection&)>;

    LiveQuery(
        std::shared_ptr<AppDatabase> database, Fetch fetch, std::shared_ptr<const Clock> clock, std::string subject)
        : Observation(std::move(clock), std::move(subject))
        , database_(std::move(database))
        , fetch_(std::move(fetch))
    {
        observe();
    }

    // Delivers the value once, through changed() like any other, without reading anything.
    static std::unique_ptr<LiveQuery> fixed(Value value, std::shared_ptr<const Clock> clock, std::string subject)
    {
        std::unique_ptr<LiveQuery> query(new LiveQuery(std::move(clock), std::move(subject)));
        QMetaObject::invokeMethod(
            query.get(),
            [query = query.get(), generation = query->nextGeneration(), value = std::move(value)]() mutable {
                query->deliver(generation, std::move(value));
            },
            Qt::QueuedConnection);
        return query;
    }

    // The read is cancelled before the object goes, so no callback reaches it afterwards.
    ~LiveQuery() override { token_.cancel(); }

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
        token_.cancel();
        observe();
    }

private:
    LiveQuery(std::shared_ptr<const Clock> clock, std::string subject)
        : Observation(std::move(clock), std::move(subject))
    {
    }

    void observe()
    {
        if (!database_) {
            return;
        }
        const std::uint64_t generation = nextGeneration();
        // Both callbacks run on an observation thread; they only post. The token's cancel waits
        // for one under way, so `this` is alive while they post.
        token_ = database_->reader().observe<Value>(
            fetch_,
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
                    [this, generation, detail = QString::fromStdString(Log::describe(error))]() mutable {
                        if (isCurrent(generation)) {
                            failedWith(std::move(detail));
                        }
                    },
                    Qt::QueuedConnection);
            });
    }

    void deliver(std::uint64_t generation, Value value)
    {
        if (!isCurrent(generation)) {
            return;
        }
        value_ = std::move(value);
        delivered();
    }

    std::shared_ptr<AppDatabase> database_;
    Fetch fetch_;
    std::optional<Value> value_;
    ObservationToken token_;
};

}  // namespace corvane
