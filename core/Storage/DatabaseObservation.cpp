/*
 * Runs registered reads one at a time on a worker thread and queues a read again when a change
 * names a table it last reported. Adding an observation or reporting changed tables only puts ids
 * in the queue; the worker takes them out, runs the read without the lock and stores the tables it
 * gives back for the next match. One mutex guards the entries, the queue and the running id that
 * removal and idle waits watch.
 */
#include "Storage/DatabaseObservation.h"

#include "Platform/Log.h"

#include <algorithm>
#include <utility>

namespace corvane {

// worker_ is the last member declared, so the mutex, conditions and queue exist before the thread
// starts.
ObservationCenter::ObservationCenter()
    : worker_([this](std::stop_token stop) { work(std::move(stop)); })
{
}

ObservationCenter::~ObservationCenter()
{
    shutdown();
}

void ObservationCenter::shutdown()
{
    worker_.request_stop();
    // A thread cannot join itself, so a call from a callback only requests the stop.
    if (worker_.joinable() && std::this_thread::get_id() != worker_.get_id()) {
        worker_.join();
    }
}

std::uint64_t ObservationCenter::add(Run run)
{
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextId_++;
    Entry& entry = entries_[id];
    entry.run = std::make_shared<Run>(std::move(run));
    enqueue(id, entry);
    return id;
}

void ObservationCenter::remove(std::uint64_t id)
{
    std::unique_lock lock(mutex_);
    entries_.erase(id);
    std::erase(queue_, id);
    // On the worker, waiting here for its own run to end would never finish.
    if (std::this_thread::get_id() != workerId_) {
        settled_.wait(lock, [&] { return running_ != id; });
    }
}

void ObservationCenter::tablesChanged(const std::set<std::string>& tables)
{
    if (tables.empty()) {
        return;
    }
    std::lock_guard lock(mutex_);
    // The running read's stored tables come from its previous run, and are empty on its first, so
    // these changes are kept for a check afterwards.
    if (running_) {
        changedDuringRun_.insert(tables.begin(), tables.end());
    }
    for (auto& [id, entry] : entries_) {
        const bool touched = std::any_of(
            entry.tables.begin(), entry.tables.end(), [&](const std::string& table) { return tables.contains(table); });
        if (touched) {
            enqueue(id, entry);
        }
    }
}

void ObservationCenter::enqueue(std::uint64_t id, Entry& entry)
{
    if (!entry.queued) {
        entry.queued = true;
        queue_.push_back(id);
        wake_.notify_one();
    }
}

void ObservationCenter::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [&] { return (queue_.empty() && !running_) || worker_.get_stop_token().stop_requested(); });
}

void ObservationCenter::work(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    workerId_ = std::this_thread::get_id();
    while (true) {
        // The wait gives the predicate's value, so after a stop request the loop still runs what
        // is queued and ends once the queue is empty.
        if (!wake_.wait(lock, stop, [&] { return !queue_.empty(); })) {
            break;
        }
        const std::uint64_t id = queue_.front();
        queue_.pop_front();
        auto found = entries_.find(id);
        if (found == entries_.end()) {
            continue;
        }
        // Cleared before the read: a commit during it queues the observation again.
        found->second.queued = false;
        // This copy keeps the function alive when its own callback removes the entry during the
        // run.
        const std::shared_ptr<Run> run = found->second.run;
        running_ = id;
        changedDuringRun_.clear();
        lock.unlock();

        std::optional<std::set<std::string>> tables;
        try {
            tables = (*run)();
        } catch (...) {
            // A failing delivery must not stop the other observations.
            Log::error("storage", "En bevakning kunde inte leverera: " + Log::describe(std::current_exception()));
        }

        lock.lock();
        running_.reset();
        found = entries_.find(id);
        if (found != entries_.end() && tables) {
            Entry& entry = found->second;
            entry.tables = std::move(*tables);
            // The read may have begun before a commit that touched tables it only now reports.
            const bool missed = std::any_of(entry.tables.begin(), entry.tables.end(),
                [&](const std::string& table) { return changedDuringRun_.contains(table); });
            // Example: during a first run that reads message, a commit to message matches nothing
            // in tablesChanged, so only this check queues the second run.
            if (missed) {
                enqueue(id, entry);
            }
        }
        settled_.notify_all();
    }
    running_.reset();
    settled_.notify_all();
}

ObservationToken::ObservationToken(std::weak_ptr<ObservationCenter> center, std::uint64_t id)
    : center_(std::move(center))
    , id_(id)
{
}

ObservationToken::ObservationToken(ObservationToken&& other) noexcept
    : center_(std::move(other.center_))
    , id_(std::exchange(other.id_, 0))
{
}

ObservationToken& ObservationToken::operator=(ObservationToken&& other) noexcept
{
    if (this != &other) {
        cancel();
        center_ = std::move(other.center_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

ObservationToken::~ObservationToken()
{
    cancel();
}

void ObservationToken::cancel()
{
    // Ids start at 1, so 0 marks a token that holds nothing: default-made, moved from or already
    // cancelled.
    if (id_ == 0) {
        return;
    }
    if (auto center = center_.lock()) {
        center->remove(id_);
    }
    id_ = 0;
}

}  // namespace corvane
