#pragma once

#include <stdexcept>

namespace corvane {

// Leaving a mailing list failed. It carries no user text and no URL.
class UnsubscribeError : public std::runtime_error {
public:
    enum class Case {
        // The one-click request was answered with `status` outside 200–299 (0: no HTTP answer).
        server,
        // No usable method, no such message, or nothing queued.
        notAvailable,
        // The account has no identity to send the unsubscribe mail from.
        noSender,
    };

    static UnsubscribeError server(int status);
    static UnsubscribeError notAvailable();
    static UnsubscribeError noSender();

    Case kind() const noexcept { return kind_; }
    int status() const noexcept { return status_; }

    friend bool operator==(const UnsubscribeError& lhs, const UnsubscribeError& rhs) noexcept
    {
        return lhs.kind_ == rhs.kind_ && lhs.status_ == rhs.status_;
    }

private:
    UnsubscribeError(Case kind, int status);

    Case kind_;
    int status_;
};

}  // namespace corvane
