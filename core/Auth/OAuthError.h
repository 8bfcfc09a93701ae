#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace corvane {

// The failure of an OAuth step, of the shared HTTP transport or of the access-token source. It
// carries no user text: callers map its cases to their own. what() names the case and its payload
// values, which are error codes and statuses, never a token or an authorisation code.
class OAuthError : public std::runtime_error {
public:
    enum class Case {
        authorizationFailed,
        server,
        network,
        cancelled,
        stateMismatch,
        revoked,
        missingRefreshToken,
        insufficientScope,
        adminConsentRequired,
    };

    // The redirect's OAuth error code, or "missing_code" when it carried no authorisation code.
    static OAuthError authorizationFailed(std::string code);
    // `code`: the token endpoint's OAuth "error" value, or "invalid_response" for an unreadable success.
    static OAuthError server(int status, std::optional<std::string> code);
    // `code`: the transport's error code as a signed decimal number, or "unknown".
    static OAuthError network(std::string code);
    // The user refused the authorisation.
    static OAuthError cancelled();
    // The redirect's state was missing or differed from the one sent.
    static OAuthError stateMismatch();
    // The grant is no longer valid, or no tokens are stored for the account.
    static OAuthError revoked();
    static OAuthError missingRefreshToken();
    static OAuthError insufficientScope();
    static OAuthError adminConsentRequired();

    Case kind() const noexcept { return kind_; }
    // Only for server.
    std::optional<int> status() const noexcept { return status_; }
    // The text payload of authorizationFailed and network, the optional one of server.
    const std::optional<std::string>& code() const noexcept { return code_; }

    friend bool operator==(const OAuthError& lhs, const OAuthError& rhs) noexcept
    {
        return lhs.kind_ == rhs.kind_ && lhs.status_ == rhs.status_ && lhs.code_ == rhs.code_;
    }

private:
    OAuthError(Case kind, std::optional<int> status, std::optional<std::string> code);

    Case kind_;
    std::optional<int> status_;
    std::optional<std::string> code_;
};

}  // namespace corvane
