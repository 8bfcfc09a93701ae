/*
 * Runs posted tasks on a fixed set of threads that all take from one queue. post() appends under
 * mutex_ and wakes a worker; work() pops a task, runs it and counts it in running_ meanwhile.
 * finish() and cancel() both end in close(), after which post() refuses tasks.
 */
#include "App/WorkQueue.h"

#include "Platform/Log.h"

#include <exception>
#include <utility>

namespace corvane {

WorkQueue::WorkQueue(std::string name, std::size_t threadCount)
    : name_(std::move(name))
{
    threads_.reserve(threadCount);
    for (std::size_t index = 0; index < threadCount; ++index) {
        threads_.emplace_back([this](std::stop_token stop) { work(std::move(stop)); });
    }
}

WorkQueue::~WorkQueue()
{
    cancel();
}

bool WorkQueue::post(Task task)
{
    {
        std::lock_guard guard(mutex_);
        if (closed_) {
            return false;
        }
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void WorkQueue::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

void WorkQueue::finish()
{
    close(false);
}

void WorkQueue::cancel()
{
    close(true);
}

void WorkQueue::close(bool dropQueued)
{
    // A second finish() or cancel() waits here until the first has joined the threads, then finds
    // threads_ empty.
    std::lock_guard lifecycle(lifecycle_);
    {
        std::lock_guard guard(mutex_);
        closed_ = true;
        if (dropQueued) {
            queue_.clear();
        }
    }
    if (dropQueued) {
        for (std::jthread& thread : threads_) {
            thread.request_stop();
        }
    }
    wake_.notify_all();
    for (std::jthread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    threads_.clear();
    std::lock_guard guard(mutex_);
    queue_.clear();
    // cancel() can empty the queue without a task ending, so waiters are woken here too.
    idle_.notify_all();
}

void WorkQueue::work(std::stop_token stop)
{
    while (true) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [&] { return !queue_.empty() || closed_; });
            // closed_ alone does not end the loop: after finish() the workers go on until the
            // queue is empty, while a stop request ends them before the next task.
            if (stop.stop_requested() || queue_.empty()) {
                return;
            }
            task = std::move(queue_.front());
            queue_.pop_front();
            // Counted under the same lock as the pop, so waitUntilIdle() cannot see an empty queue
            // while a task is between the two.
            ++running_;
        }
        try {
            task(stop);
        } catch (...) {
            // The top of the task's thread: nobody above it could act on the error.
            Log::error(
                "app", "En bakgrundsuppgift i " + name_ + " misslyckades: " + Log::describe(std::current_exception()));
        }
        {
            std::lock_guard guard(mutex_);
            --running_;
        }
        idle_.notify_all();
    }
}

}  // namespace corvane
