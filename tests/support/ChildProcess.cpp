/*
 * Starts a helper program with its output going to a log file, then follows it by polling until it
 * is ready, has ended or is stopped. The pid in process_ is the shared state: each path that reaps
 * the child or fails to start it sets it to -1, so no later call signals or waits for a pid that
 * the system may have given to another process. The log is read from disk afresh on each request,
 * so it shows what the child has written so far.
 */
#include "ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace corvane::testing {

ChildProcess::ChildProcess(
    const std::vector<std::string>& arguments, std::filesystem::path log, const Environment& environment)
    : log_(std::move(log))
{
    // An inherited variable that `environment` also names is left out, so the child does not get
    // two entries of that name.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        if (std::none_of(environment.begin(), environment.end(), [&](const auto& set) { return set.first == name; })) {
            variables.push_back(variable);
        }
    }
    for (const auto& [name, value] : environment) {
        variables.push_back(name + "=" + value);
    }
    // The pointers lead into `variables`, so they are taken only once it is complete: a further
    // push_back could move the strings.
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard error copies the descriptor opened just above, so both streams share one file
    // position and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = posix_spawn(&process_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        process_ = -1;
        throw std::runtime_error("cannot start " + arguments.front());
    }
}

ChildProcess::~ChildProcess()
{
    stop();
}

void ChildProcess::stop() noexcept
{
    // kill() with 0 or -1 would signal a whole group of processes, not one child.
    if (process_ > 0) {
        kill(process_, SIGTERM);
        waitpid(process_, nullptr, 0);
        process_ = -1;
    }
}

void ChildProcess::waitUntil(const std::function<bool()>& ready, const std::string& what, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto pause = std::chrono::milliseconds(5);
    while (!ready()) {
        int status = 0;
        // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended.
        if (process_ <= 0 || waitpid(process_, &status, WNOHANG) == process_) {
            process_ = -1;
            throw std::runtime_error(what + " exited at start: " + log());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            stop();
            throw std::runtime_error(what + " did not start: " + log());
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A status can be had only once: after the child is reaped, a further call returns nothing at
    // once.
    while (process_ > 0) {
        int status = 0;
        if (waitpid(process_, &status, WNOHANG) == process_) {
            process_ = -1;
            return WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

std::string ChildProcess::log() const
{
    std::ifstream file(log_, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

std::optional<std::string> ChildProcess::numberLine() const
{
    std::istringstream lines(log());
    for (std::string line; std::getline(lines, line);) {
        // The whole line must be digits: "40123" counts, "port 40123" does not.
        if (!line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return line;
        }
    }
    return std::nullopt;
}

}  // namespace corvane::testing
