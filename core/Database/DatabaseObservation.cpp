/*
 * Queues observation runs for a set of worker threads and uses sequence numbers to tell which
 * commits a run has yet to answer. Additions and commits take a number from one counter and
 * enqueue entries; a worker takes the first queued id that is not running, calls its callback with
 * the mutex released, then stores the tables it read and requeues it if a change during the run
 * touched them. One mutex guards the entries, the queue and the running set; wake_ signals the
 * workers, settled_ those waiting for runs to end. A token holds an id and a weak reference, and
 * removes its entry when cancelled.
 */
#include "Database/DatabaseObservation.h"

#include "Platform/Log.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// The center whose worker runs on this thread: its callbacks must not wait for themselves.
thread_local const ObservationCenter* workingFor = nullptr;

// Numbers arrive in rising order, so the first one stored is the earliest: 5 followed by 7 leaves
// 5.
void keepEarliest(std::optional<std::uint64_t>& earliest, std::uint64_t sequence)
{
    if (!earliest) {
        earliest = sequence;
    }
}

}  // namespace

ObservationCenter::ObservationCenter(int workerCount)
    : workerCount_(std::max(workerCount, 1))
{
}

ObservationCenter::~ObservationCenter()
{
    shutdown();
}

void ObservationCenter::shutdown()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    settled_.notify_all();
    for (std::jthread& worker : workers_) {
        // A thread cannot join itself, so a worker that ends up here skips its own; joinable()
        // lets a repeated call pass over threads already joined.
        if (worker.joinable() && std::this_thread::get_id() != worker.get_id()) {
            worker.join();
        }
    }
}

std::uint64_t ObservationCenter::add(Run run)
{
    std::lock_guard lock(mutex_);
    // The workers start with the first observation: a pool that is only read or written
    // starts no threads for them.
    if (workers_.empty() && !stopping_) {
        workers_.reserve(static_cast<size_t>(workerCount_));
        for (int i = 0; i < workerCount_; ++i) {
            workers_.emplace_back([this] { work(); });
        }
    }
    // Ids start at 1, which leaves 0 free to mean "no observation" in a token.
    const std::uint64_t id = nextId_++;
    Entry& entry = entries_[id];
    entry.run = std::make_shared<Run>(std::move(run));
    enqueue(id, entry, ++sequence_);
    return id;
}

void ObservationCenter::remove(std::uint64_t id)
{
    std::unique_lock lock(mutex_);
    // The queue must not keep an id without an entry: the lookups with at() would throw.
    if (entries_.erase(id) > 0) {
        std::erase(queue_, id);
    }
    // A waiter may be waiting for the run that was queued.
    settled_.notify_all();
    if (workingFor != this) {
        settled_.wait(lock, [&] { return !running_.contains(id); });
    }
}

// An entry that failed after reading only table a wakes for a change to a or to the schema; after
// a success, a schema change alone does not wake it.
bool ObservationCenter::wakes(const Entry& entry, const Change& change)
{
    if (change.allTables || (entry.failed && (change.schemaChanged || entry.tables.empty()))) {
        return true;
    }
    return std::any_of(entry.tables.begin(), entry.tables.end(),
        [&](const std::string& table) { return change.tables.contains(table); });
}

void ObservationCenter::committed(const Change& change)
{
    if (change.tables.empty() && !change.schemaChanged && !change.allTables) {
        return;
    }
    std::lock_guard lock(mutex_);
    const std::uint64_t sequence = ++sequence_;
    for (auto& [id, entry] : entries_) {
        if (entry.running) {
            for (const std::string& table : change.tables) {
                entry.tablesChangedDuringRun.emplace(table, sequence);
            }
            keepEarliest(entry.commitDuringRun, sequence);
            if (change.schemaChanged) {
                keepEarliest(entry.schemaChangeDuringRun, sequence);
            }
            if (change.allTables) {
                keepEarliest(entry.allTablesDuringRun, sequence);
            }
        }
        // While a run is under way, these are still the tables known before it; finish() checks
        // again with what it read.
        if (wakes(entry, change)) {
            enqueue(id, entry, sequence);
        }
    }
}

// Needs the mutex held. An entry already queued keeps its first number, so commits 5, 6 and 7 give
// one run that answers 5.
void ObservationCenter::enqueue(std::uint64_t id, Entry& entry, std::uint64_t sequence)
{
    if (!entry.queued) {
        entry.queued = true;
        entry.queuedSince = sequence;
        queue_.push_back(id);
        wake_.notify_one();
    }
}

bool ObservationCenter::pendingUpTo(std::uint64_t sequence) const
{
    const bool queued = std::any_of(
        queue_.begin(), queue_.end(), [&](std::uint64_t id) { return entries_.at(id).queuedSince <= sequence; });
    return queued
        || std::any_of(running_.begin(), running_.end(), [&](const auto& run) { return run.second <= sequence; });
}

void ObservationCenter::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    // Fixed at the call, so later commits cannot prolong the wait: with horizon 5, a run queued
    // since 7 is ignored.
    const std::uint64_t horizon = sequence_;
    settled_.wait(lock, [&] { return stopping_ || !pendingUpTo(horizon); });
}

// Looks up the tables the finished run reported: if it read a and b, changed at 9 and 6, the
// result is 6. Empty means nothing was missed.
std::optional<std::uint64_t> ObservationCenter::missedDuringRun(const Entry& entry)
{
    std::optional<std::uint64_t> earliest = entry.allTablesDuringRun;
    auto consider = [&](std::optional<std::uint64_t> sequence) {
        if (sequence && (!earliest || *sequence < *earliest)) {
            earliest = sequence;
        }
    };
    if (entry.failed) {
        consider(entry.schemaChangeDuringRun);
        if (entry.tables.empty()) {
            consider(entry.commitDuringRun);
        }
    }
    for (const std::string& table : entry.tables) {
        const auto found = entry.tablesChangedDuringRun.find(table);
        if (found != entry.tablesChangedDuringRun.end()) {
            consider(found->second);
        }
    }
    return earliest;
}

// Called with the mutex held. The entry may be gone if it was removed during the run, but running_
// must still be cleared for whoever waits on it.
void ObservationCenter::finish(std::uint64_t id, bool succeeded, std::set<std::string> tables)
{
    running_.erase(id);
    const auto found = entries_.find(id);
    if (found != entries_.end()) {
        Entry& entry = found->second;
        entry.running = false;
        if (succeeded) {
            entry.tables = std::move(tables);
        } else {
            // What a failed run read so far still tells when to try again.
            entry.tables.merge(tables);
        }
        entry.failed = !succeeded;
        // Must come after the tables and the failed flag are updated, which it reads, and before
        // the notes of this run are cleared.
        if (const auto missed = missedDuringRun(entry)) {
            enqueue(id, entry, *missed);
        }
        entry.tablesChangedDuringRun.clear();
        entry.commitDuringRun.reset();
        entry.schemaChangeDuringRun.reset();
        entry.allTablesDuringRun.reset();
    }
    settled_.notify_all();
    // This observation may be queued again and only now free to run.
    if (!queue_.empty()) {
        wake_.notify_all();
    }
}

void ObservationCenter::work()
{
    workingFor = this;
    std::unique_lock lock(mutex_);
    while (true) {
        auto next = queue_.end();
        wake_.wait(lock, [&] {
            // Passes over an id whose earlier run has not ended, so a later one can go first
            // without two runs of the same observation overlapping.
            next = std::find_if(queue_.begin(), queue_.end(), [&](std::uint64_t id) { return !running_.contains(id); });
            return stopping_ || next != queue_.end();
        });
        if (stopping_) {
            break;
        }
        const std::uint64_t id = *next;
        queue_.erase(next);
        Entry& entry = entries_.at(id);
        entry.queued = false;
        entry.running = true;
        running_.emplace(id, entry.queuedSince);
        // Shared ownership keeps the callback alive if remove() erases the entry while the mutex
        // is released.
        const std::shared_ptr<Run> run = entry.run;
        lock.unlock();

        std::set<std::string> tables;
        bool succeeded = false;
        try {
            succeeded = (*run)(tables);
        } catch (...) {
            // A failing delivery must not stop the other observations; the run counts as failed.
            Log::error("storage", "En bevakning kunde inte leverera: " + Log::describe(std::current_exception()));
        }

        lock.lock();
        finish(id, succeeded, std::move(tables));
    }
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
        // Ends the observation held so far, which would otherwise run on with no token to stop it.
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
    if (id_ == 0) {
        return;
    }
    if (auto center = center_.lock()) {
        center->remove(id_);
    }
    id_ = 0;
}

}  // namespace corvane
