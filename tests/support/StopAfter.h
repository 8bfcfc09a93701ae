#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace corvane::testing {

// A stop requested by itself once `limit` has passed in real time, so a test's blocking wait
// fails rather than hangs; destroying it before then requests nothing.
class StopAfter {
public:
    explicit StopAfter(std::chrono::milliseconds limit)
        : timer_([this, limit](std::stop_token cancelled) {
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            if (!never.wait_for(lock, cancelled, limit, [] { return false; }) && !cancelled.stop_requested()) {
                source_.request_stop();
            }
        })
    {
    }

    std::stop_token token() const { return source_.get_token(); }
    bool expired() const { return source_.stop_requested(); }

private:
    std::stop_source source_;
    // Last: it uses the source.
    std::jthread timer_;
};

}  // namespace corvane::testing
