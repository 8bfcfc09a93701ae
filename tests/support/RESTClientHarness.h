#pragma once

#include "ManualClock.h"

#include "Auth/OAuthError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace corvane::testing {

// What a REST client test needs around the client: a token function that hands out "token-1"
// until asked to force a refresh, then "token-2", "token-3"… and records each ask, and a manual
// clock whose waits the test lets pass one by one.
class RESTClientHarness {
public:
    std::function<std::string(bool force, std::stop_token stop)> tokenFunction()
    {
        return [this](bool force, std::stop_token) {
            std::lock_guard guard(mutex_);
            forces_.push_back(force);
            if (force) {
                ++generation_;
            }
            if (failure_) {
                throw *failure_;
            }
            return "token-" + std::to_string(generation_);
        };
    }

    // Whether each ask for a token forced a refresh, in order.
    std::vector<bool> tokenForces() const
    {
        std::lock_guard guard(mutex_);
        return forces_;
    }

    // Every ask for a token fails with `failure` from now on.
    void failTokens(std::optional<OAuthError> failure)
    {
        std::lock_guard guard(mutex_);
        failure_ = std::move(failure);
    }

    // Runs `call` on another thread and lets each wait of `waits` pass on the manual clock,
    // checking that the call sleeps exactly that long each time; then the call must finish
    // without another wait.
    template <class Call>
    auto withWaits(Call call, const std::vector<Clock::Duration>& waits)
    {
        using namespace std::chrono_literals;
        auto running = std::async(std::launch::async, call);
        for (const Clock::Duration wait : waits) {
            EXPECT_TRUE(clock.waitForWaiters(1)) << "no wait of " << wait.count();
            EXPECT_THAT(clock.deadlines(), ::testing::ElementsAre(clock.now() + wait));
            clock.advance(wait);
        }
        if (running.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "the call waits again";
            while (running.wait_for(10ms) != std::future_status::ready) {
                clock.advance(1min);
            }
        }
        return running.get();
    }

    ManualClock clock;

private:
    mutable std::mutex mutex_;
    std::vector<bool> forces_;
    int generation_ = 1;
    std::optional<OAuthError> failure_;
};

}  // namespace corvane::testing
