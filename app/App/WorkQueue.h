#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace corvane {

// Blocking work taken off the GUI thread: tasks run in the order they were posted on a fixed
// number of threads, so a queue of one thread keeps writes in order. A task gets its thread's stop
// token and hands it to the engine or store calls it makes, so cancel() ends them promptly.
//
// post(), waitUntilIdle(), finish() and cancel() may be called from any thread but the queue's own.
class WorkQueue {
public:
    using Task = std::function<void(std::stop_token)>;

    // `name` only names the queue in log lines.
    WorkQueue(std::string name, std::size_t threadCount);
    // cancel().
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // False, and the task is dropped, once finish() or cancel() has begun.
    bool post(Task task);
    // Blocks until every task posted before the call has finished.
    void waitUntilIdle();
    // Runs what is still queued, then joins the threads.
    void finish();
    // Requests a stop of the running tasks, drops the queued ones and joins the threads.
    void cancel();

private:
    void work(std::stop_token stop);
    void close(bool dropQueued);

    const std::string name_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable_any idle_;
    std::deque<Task> queue_;
    std::size_t running_ = 0;
    bool closed_ = false;
    // Held by finish() and cancel() while they join, never by the workers.
    std::mutex lifecycle_;
    std::vector<std::jthread> threads_;
};

}  // namespace corvane
