/*
 * Starts the tasks, keeps what each one throws in a slot of its own, and rethrows only after the
 * threads have been joined.
 */
#include "Platform/SideBySide.h"

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace corvane {

void sideBySide(std::size_t count, const std::function<void(std::size_t task, bool ownThread)>& run)
{
    if (count == 0) {
        return;
    }
    std::vector<std::exception_ptr> failures(count);
    const auto attempt = [&](std::size_t task, bool ownThread) {
        try {
            run(task, ownThread);
        } catch (...) {
            failures[task] = std::current_exception();
        }
    };
    {
        // Leaving this block joins the threads, so `failures` is complete before it is read below.
        std::vector<std::size_t> onCaller{0};
        std::vector<std::jthread> threads;
        for (std::size_t task = 1; task < count; ++task) {
            try {
                threads.emplace_back(attempt, task, true);
            } catch (const std::system_error&) {
                // With count 4 and no thread for task 2, the list becomes 0, 2.
                onCaller.push_back(task);
            }
        }
        for (const std::size_t task : onCaller) {
            attempt(task, false);
        }
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

}  // namespace corvane
