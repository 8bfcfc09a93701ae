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

namespace corvane {

// Re-runs registered reads after commits that touch the tables they read. One worker thread
// runs them in the order their changes arrived; a read already waiting to run is not queued
// twice, so a burst of commits costs one run that sees the latest state.
class ObservationCenter {
public:
    // Runs one observation's read and delivers its value; gives the tables the read used, or
    // nothing when it failed (the previous tables are kept).
    using Run = std::function<std::optional<std::set<std::string>>()>;

    ObservationCenter();
    ~ObservationCenter();

    // Schedules the first run at once.
    std::uint64_t add(Run run);
    // After it returns the observation is not running and never runs again. Called from the
    // observation's own callback, it returns without waiting.
    void remove(std::uint64_t id);
    void tablesChanged(const std::set<std::string>& tables);
    // Blocks until every run scheduled so far has finished. Not to be called from a callback.
    void waitUntilIdle();
    void shutdown();

private:
    struct Entry {
        std::shared_ptr<Run> run;
        std::set<std::string> tables;
        bool queued = false;
    };

    void work(std::stop_token stop);
    void enqueue(std::uint64_t id, Entry& entry);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable settled_;
    std::map<std::uint64_t, Entry> entries_;
    std::deque<std::uint64_t> queue_;
    std::optional<std::uint64_t> running_;
    std::set<std::string> changedDuringRun_;
    std::uint64_t nextId_ = 1;
    std::thread::id workerId_;
    std::jthread worker_;
};

// Keeps an observation alive; destroying or cancelling it stops the observation.
class ObservationToken {
public:
    ObservationToken() = default;
    ObservationToken(std::weak_ptr<ObservationCenter> center, std::uint64_t id);
    ObservationToken(ObservationToken&& other) noexcept;
    ObservationToken& operator=(ObservationToken&& other) noexcept;
    ~ObservationToken();

    void cancel();

private:
    std::weak_ptr<ObservationCenter> center_;
    std::uint64_t id_ = 0;
};

}  // namespace corvane
