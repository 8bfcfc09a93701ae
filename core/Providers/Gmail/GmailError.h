#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace corvane {

// A failure of the Gmail REST API as the Gmail engine reports it. The queue stores its textual
// form (description()) behind "gmail.", so that form is a stored value.
class GmailError : public std::runtime_error {
public:
    enum class Case {
        // An HTTP status the other cases do not cover, with the API's reason when it gave one.
        server,
        unauthorized,
        // The stored history id is too old for an incremental sync.
        historyExpired,
        notFound,
        rateLimited,
        invalidResponse,
    };

    static GmailError server(int status, std::optional<std::string> reason);
    static GmailError unauthorized();
    static GmailError historyExpired();
    static GmailError notFound();
    static GmailError rateLimited();
    static GmailError invalidResponse();

    Case kind() const noexcept { return kind_; }
    // Only for server.
    std::optional<int> status() const noexcept { return status_; }
    const std::optional<std::string>& reason() const noexcept { return reason_; }
    // The case name with its labelled values: server(status: 503, reason: nil), notFound.
    std::string description() const;

    friend bool operator==(const GmailError& lhs, const GmailError& rhs) noexcept
    {
        return lhs.kind_ == rhs.kind_ && lhs.status_ == rhs.status_ && lhs.reason_ == rhs.reason_;
    }

private:
    GmailError(Case kind, std::optional<int> status, std::optional<std::string> reason);

    Case kind_;
    std::optional<int> status_;
    std::optional<std::string> reason_;
};

}  // namespace corvane
