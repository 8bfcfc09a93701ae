#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace corvane {

// Re-runs registered reads after commits that touch the tables they read. A few worker
// threads run them in the order their changes arrived, so one slow read does not hold back
// the rest; an observation runs once at a time, so its values arrive in commit order. A read
// already waiting to run is not queued twice: a burst of commits costs one run that sees the
// latest state.
class ObservationCenter {
public:
    // Runs one observation's read and delivers its value. Fills tablesRead with the tables the
    // read used, as far as it got, and tells whether the run succeeded.
    using Run = std::function<bool(std::set<std::string>& tablesRead)>;

    // What one commit changed.
    struct Change {
        std::set<std::string> tables;
        bool schemaChanged = false;
        bool allTables = false;
    };

    explicit ObservationCenter(int workerCount);
    ~ObservationCenter();

    // Schedules the first run at once.
    std::uint64_t add(Run run);
    // After it returns the observation is not running and never runs again: it waits for a
    // run under way, so it must not be called while holding a lock that the observation's
    // callbacks take. Called from an observation's callback it returns without waiting; a run
    // of the removed observation already under way on another worker may then still deliver.
    void remove(std::uint64_t id);
    void committed(const Change& change);
    // Blocks until every run caused by the commits and additions before the call has finished;
    // runs caused by later commits are not waited for. Not to be called from a callback.
    void waitUntilIdle();
    void shutdown();

private:
    struct Entry {
        std::shared_ptr<Run> run;
        std::set<std::string> tables;
        // The last run failed: a schema change may mend it, and when it read nothing any
        // commit may.
        bool failed = false;
        bool queued = false;
        bool running = false;
        // Sequence number of the earliest change the queued run answers.
        std::uint64_t queuedSince = 0;
        // Changes committed while a run was under way, by their earliest sequence number: the
        // read may have begun before them and only now report tables they touched.
        std::map<std::string, std::uint64_t> tablesChangedDuringRun;
        std::optional<std::uint64_t> commitDuringRun;
        std::optional<std::uint64_t> schemaChangeDuringRun;
        std::optional<std::uint64_t> allTablesDuringRun;
    };

    void work();
    void enqueue(std::uint64_t id, Entry& entry, std::uint64_t sequence);
    void finish(std::uint64_t id, bool succeeded, std::set<std::string> tables);
    static bool wakes(const Entry& entry, const Change& change);
    static std::optional<std::uint64_t> missedDuringRun(const Entry& entry);
    bool pendingUpTo(std::uint64_t sequence) const;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settled_;
    std::map<std::uint64_t, Entry> entries_;
    // Queued observations in arrival order; one that is running stays here until it ends.
    std::deque<std::uint64_t> queue_;
    // Runs under way, removed observations' included, with the sequence number each answers.
    std::map<std::uint64_t, std::uint64_t> running_;
    // Counts commits and additions, so that a waiter knows which runs came before it.
    std::uint64_t sequence_ = 0;
    std::uint64_t nextId_ = 1;
    bool stopping_ = false;
    int workerCount_;
    std::vector<std::jthread> workers_;
};

// Keeps an observation alive; destroying or cancelling it stops the observation.
class ObservationToken {
public:
    ObservationToken() = default;
    ObservationToken(std::weak_ptr<ObservationCenter> center, std::uint64_t id);
    ObservationToken(ObservationToken&& other) noexcept;
    ObservationToken& operator=(ObservationToken&& other) noexcept;
    ~ObservationToken();

    // Waits for a callback of this observation that is running on another thread (see
    // ObservationCenter::remove): never call it, or destroy the token, while holding a lock
    // that the observation's callbacks take.
    void cancel();

private:
    std::weak_ptr<ObservationCenter> center_;
    std::uint64_t id_ = 0;
};

}  // namespace corvane
