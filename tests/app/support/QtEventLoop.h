#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace corvane::testing {

// The tests' QCoreApplication, made on first use and kept for the whole program, so code that
// posts to the GUI thread runs without a display.
void ensureApplication();

// Runs the event loop until the condition holds, at most `timeout` of real time; whether it held.
bool processEventsUntil(
    const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the events already posted, and those they post in turn, until none is left.
void processPendingEvents();

// Runs an asynchronous operation of the model to its answer: `start` is given the callback.
template <class Value, class Start>
Value answerOf(Start start)
{
    std::optional<Value> answer;
    start([&answer](Value value) { answer = std::move(value); });
    EXPECT_TRUE(processEventsUntil([&answer] { return answer.has_value(); }));
    return std::move(answer).value();
}

}  // namespace corvane::testing
