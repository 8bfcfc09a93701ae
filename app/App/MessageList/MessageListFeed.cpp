/*
 * Runs one live query at a time and passes its results on as signals. follow() filters out
 * repeats, restart() replaces the run, and deliver() compares generations before it emits.
 */
#include "App/MessageList/MessageListFeed.h"

namespace corvane {

MessageListFeed::MessageListFeed(Source source, QObject* parent)
    : QObject(parent)
    , source_(std::move(source))
{
}

MessageListFeed::~MessageListFeed() = default;

bool MessageListFeed::follow(const Query& query)
{
    // Before the first call there is no current query, so any query starts a run.
    if (current_ == query) {
        return false;
    }
    restart(query);
    return true;
}

void MessageListFeed::restart(const Query& query)
{
    // Recorded even if the source returns nothing, so only restart() can start the same query
    // later.
    current_ = query;
    const std::uint64_t generation = ++generation_;
    // The old run stops before the new one starts; what it already posted is dropped by its
    // generation.
    query_.reset();
    query_ = source_(query.selection, query.search);
    if (!query_) {
        return;
    }
    LiveQuery<Rows>* observed = query_.get();
    connect(observed, &Observation::changed, this, [this, observed, generation] {
        if (observed->phase() == Observation::Phase::failed) {
            deliver(generation, std::nullopt);
        } else if (observed->value()) {
            // A change with neither a failure nor a value yet delivers nothing.
            deliver(generation, *observed->value());
        }
    });
}

void MessageListFeed::deliver(std::uint64_t generation, std::optional<Rows> rows)
{
    if (generation != generation_) {
        return;
    }
    if (rows) {
        emit rowsArrived(*rows);
    } else {
        emit failed();
    }
}

}  // namespace corvane
