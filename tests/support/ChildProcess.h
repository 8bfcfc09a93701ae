#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane::testing {

// A helper process of a test fixture (a server it starts), its standard output and error going
// to a log file. The destructor stops it with SIGTERM and waits for it.
class ChildProcess {
public:
    // `arguments[0]` is the program's full path. Throws std::runtime_error when it cannot start.
    ChildProcess(const std::vector<std::string>& arguments, std::filesystem::path log);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Polls `ready` with growing pauses until it holds. Throws std::runtime_error, with the log,
    // when the process exits first or `timeout` passes; the process is stopped then.
    void waitUntil(const std::function<bool()>& ready, const std::string& what,
        std::chrono::seconds timeout = std::chrono::seconds(30));

    std::string log() const;

private:
    void stop() noexcept;

    std::filesystem::path log_;
    pid_t process_ = -1;
};

}  // namespace corvane::testing
