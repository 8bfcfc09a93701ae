#pragma once

#include <chrono>
#include <functional>

namespace corvane::testing {

// The tests' QCoreApplication, made on first use and kept for the whole program, so code that
// posts to the GUI thread runs without a display.
void ensureApplication();

// Runs the event loop until the condition holds, at most `timeout` of real time; whether it held.
bool processEventsUntil(
    const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the events already posted, and those they post in turn, until none is left.
void processPendingEvents();

}  // namespace corvane::testing
