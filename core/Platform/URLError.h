#pragma once

#include <stdexcept>
#include <string_view>

namespace corvane {

// A failure of the HTTP transport, by the URL loading codes other platforms publish, so the
// codes stored in the queue ("network.-1009") read the same everywhere.
class URLError : public std::runtime_error {
public:
    enum class Code : int {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        dnsLookupFailed = -1006,
        httpTooManyRedirects = -1007,
        resourceUnavailable = -1008,
        notConnectedToInternet = -1009,
        redirectToNonExistentLocation = -1010,
        badServerResponse = -1011,
        userCancelledAuthentication = -1012,
        userAuthenticationRequired = -1013,
        zeroByteResource = -1014,
        cannotDecodeRawData = -1015,
        cannotDecodeContentData = -1016,
        cannotParseResponse = -1017,
        dataLengthExceedsMaximum = -1103,
        secureConnectionFailed = -1200,
        serverCertificateHasBadDate = -1201,
        serverCertificateUntrusted = -1202,
        serverCertificateHasUnknownRoot = -1203,
        serverCertificateNotYetValid = -1204,
        clientCertificateRejected = -1205,
        clientCertificateRequired = -1206,
        cannotLoadFromNetwork = -2000,
    };

    explicit URLError(Code code);

    Code code() const noexcept { return code_; }
    // The case name; empty for a value outside the list.
    static std::string_view name(Code code) noexcept;

    friend bool operator==(const URLError& lhs, const URLError& rhs) noexcept { return lhs.code_ == rhs.code_; }

private:
    Code code_;
};

}  // namespace corvane
