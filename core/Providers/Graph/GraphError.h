#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace corvane {

// A failure of the Microsoft Graph API as the Graph engine reports it. The queue stores its
// textual form (description()) behind "graph.", so that form is a stored value.
class GraphError : public std::runtime_error {
public:
    enum class Case {
        // HTTP 403, with the error code of the answer when it gave one.
        forbidden,
        // An HTTP status the other cases do not cover, with the error code when the answer gave one.
        server,
        unauthorized,
        // The tenant's administrator has to consent to the application first.
        adminConsentRequired,
        // The stored delta link is no longer accepted; the folder needs a new delta query.
        deltaExpired,
        notFound,
        rateLimited,
        invalidResponse,
    };

    static GraphError forbidden(std::optional<std::string> code);
    static GraphError server(int status, std::optional<std::string> code);
    static GraphError unauthorized();
    static GraphError adminConsentRequired();
    static GraphError deltaExpired();
    static GraphError notFound();
    static GraphError rateLimited();
    static GraphError invalidResponse();

    Case kind() const noexcept { return kind_; }
    // Only for server.
    std::optional<int> status() const noexcept { return status_; }
    // The error code of forbidden and server.
    const std::optional<std::string>& code() const noexcept { return code_; }
    // The case name with its labelled values: forbidden(code: Optional("ErrorAccessDenied")),
    // server(status: 500, code: nil), notFound.
    std::string description() const;

    friend bool operator==(const GraphError& lhs, const GraphError& rhs) noexcept
    {
        return lhs.kind_ == rhs.kind_ && lhs.status_ == rhs.status_ && lhs.code_ == rhs.code_;
    }

private:
    GraphError(Case kind, std::optional<int> status, std::optional<std::string> code);

    Case kind_;
    std::optional<int> status_;
    std::optional<std::string> code_;
};

}  // namespace corvane
