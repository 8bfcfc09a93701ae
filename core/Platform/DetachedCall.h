#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace corvane {

// Runs `work` on a detached thread of its own and waits for its result until `deadline` or until
// `stop` is requested: nothing when either came first or no thread could be started. For blocking
// system calls that cannot be cancelled (getaddrinfo, res_nquery): the thread ends on its own time
// and a late result is dropped. `work` must not throw and must own everything it uses.
template <class Work>
std::optional<std::invoke_result_t<Work&>> detachedCall(
    Work work, std::chrono::steady_clock::time_point deadline, std::stop_token stop)
{
    using Result = std::invoke_result_t<Work&>;
    struct Pending {
        std::mutex mutex;
        std::condition_variable_any finished;
        std::optional<Result> result;
    };
    auto pending = std::make_shared<Pending>();
    try {
        std::thread([pending, work = std::move(work)]() mutable {
            Result result = work();
            const std::lock_guard lock(pending->mutex);
            pending->result.emplace(std::move(result));
            pending->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock lock(pending->mutex);
    if (!pending->finished.wait_until(lock, stop, deadline, [&] { return pending->result.has_value(); })) {
        return std::nullopt;
    }
    return std::move(pending->result);
}

}  // namespace corvane
