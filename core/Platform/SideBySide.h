#pragma once

#include <cstddef>
#include <functional>

namespace corvane {

// Runs tasks 0 to count - 1 at once: each from 1 on a thread of its own, task 0 on the caller once
// the others have started, and a task that gets no thread on the caller after task 0. `run` is
// told whether its task has a thread of its own. Returns once every task has ended, throwing the
// first failure in task order.
void sideBySide(std::size_t count, const std::function<void(std::size_t task, bool ownThread)>& run);

}  // namespace corvane
