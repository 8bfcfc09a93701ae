#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace corvane::testing {

// A helper process of a test fixture (a server it starts, or the program under test), its standard
// output and error going to a log file. The destructor stops it with SIGTERM and waits for it.
class ChildProcess {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // `arguments[0]` is the program's full path; `environment` is set on top of the test's own.
    // Throws std::runtime_error when it cannot start.
    ChildProcess(
        const std::vector<std::string>& arguments, std::filesystem::path log, const Environment& environment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Polls `ready` with growing pauses until it holds. Throws std::runtime_error, with the log,
    // when the process exits first or `timeout` passes; the process is stopped then.
    void waitUntil(const std::function<bool()>& ready, const std::string& what,
        std::chrono::seconds timeout = std::chrono::seconds(30));

    // The exit status once the process has ended; nothing when it was ended by a signal, or is
    // still running after `timeout` (it is left running then).
    std::optional<int> wait(std::chrono::milliseconds timeout);

    std::string log() const;
    // The first line of the log that is a decimal number: what a server that picks its own port or
    // display prints once it is ready. Nothing before it has.
    std::optional<std::string> numberLine() const;

private:
    void stop() noexcept;

    std::filesystem::path log_;
    pid_t process_ = -1;
};

}  // namespace corvane::testing
