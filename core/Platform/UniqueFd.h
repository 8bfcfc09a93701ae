#pragma once

#include <utility>

namespace corvane {

// Owns one file descriptor and closes it when it goes; -1 owns nothing. Moves, never copies.
class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept
        : fd_(fd)
    {
    }
    UniqueFd(UniqueFd&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset(std::exchange(other.fd_, -1));
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return valid(); }

    // Closes what it owns and takes `fd` instead.
    void reset(int fd = -1) noexcept;

    // Closes now and reports whether close succeeded, so that a write error the kernel reports
    // only at close reaches the caller. Linux releases the descriptor even when close fails, so
    // it is never closed twice.
    bool close() noexcept;

private:
    int fd_ = -1;
};

}  // namespace corvane
