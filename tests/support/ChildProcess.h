#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace corvane::testing {

// A program the tests start and own: its standard output is a pipe the test reads lines from, its
// standard error goes to a log file. The destructor stops it (SIGTERM) and waits for it.
class ChildProcess {
public:
    struct Options {
        // The program (looked up on PATH when it has no "/") and its arguments.
        std::vector<std::string> arguments;
        // Set on top of the test's own environment.
        std::vector<std::pair<std::string, std::string>> environment;
        std::filesystem::path errorLog;
    };

    // Throws std::runtime_error when the program cannot be started.
    explicit ChildProcess(Options options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of standard output without its line end, or nothing when none came in time or
    // the output ended.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // The exit status once the program has ended, or nothing when it is still running after the
    // timeout (it is left running) or was ended by a signal.
    std::optional<int> wait(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string buffered_;
};

}  // namespace corvane::testing
