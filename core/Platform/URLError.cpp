/*
 * Turns a transport failure code into an exception whose what() text carries both the case name
 * and the number. The constructor builds that text through describe, which takes the name from
 * URLError::name; the code itself is kept beside it for callers to compare.
 */
#include "Platform/URLError.h"

#include <string>

namespace corvane {

namespace {

// Code::timedOut gives "URLError.timedOut(-1001)"; a value without a name, say -5, gives
// "URLError(-5)", so the number is kept either way.
std::string describe(URLError::Code code)
{
    const std::string number = std::to_string(static_cast<int>(code));
    const std::string_view name = URLError::name(code);
    return name.empty() ? "URLError(" + number + ")" : "URLError." + std::string(name) + "(" + number + ")";
}

}  // namespace

// The text is built before code_ is set, so describe works from the parameter and not from the
// member.
URLError::URLError(Code code)
    : std::runtime_error(describe(code))
    , code_(code)
{
}

// The views refer to string literals, so they stay valid for the whole run of the program and
// callers need not copy them.
std::string_view URLError::name(Code code) noexcept
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added code that has no name here.
    switch (code) {
    case Code::unknown:
        return "unknown";
    case Code::cancelled:
        return "cancelled";
    case Code::badURL:
        return "badURL";
    case Code::timedOut:
        return "timedOut";
    case Code::unsupportedURL:
        return "unsupportedURL";
    case Code::cannotFindHost:
        return "cannotFindHost";
    case Code::cannotConnectToHost:
        return "cannotConnectToHost";
    case Code::networkConnectionLost:
        return "networkConnectionLost";
    case Code::dnsLookupFailed:
        return "dnsLookupFailed";
    case Code::httpTooManyRedirects:
        return "httpTooManyRedirects";
    case Code::resourceUnavailable:
        return "resourceUnavailable";
    case Code::notConnectedToInternet:
        return "notConnectedToInternet";
    case Code::redirectToNonExistentLocation:
        return "redirectToNonExistentLocation";
    case Code::badServerResponse:
        return "badServerResponse";
    case Code::userCancelledAuthentication:
        return "userCancelledAuthentication";
    case Code::userAuthenticationRequired:
        return "userAuthenticationRequired";
    case Code::zeroByteResource:
        return "zeroByteResource";
    case Code::cannotDecodeRawData:
        return "cannotDecodeRawData";
    case Code::cannotDecodeContentData:
        return "cannotDecodeContentData";
    case Code::cannotParseResponse:
        return "cannotParseResponse";
    case Code::dataLengthExceedsMaximum:
        return "dataLengthExceedsMaximum";
    case Code::secureConnectionFailed:
        return "secureConnectionFailed";
    case Code::serverCertificateHasBadDate:
        return "serverCertificateHasBadDate";
    case Code::serverCertificateUntrusted:
        return "serverCertificateUntrusted";
    case Code::serverCertificateHasUnknownRoot:
        return "serverCertificateHasUnknownRoot";
    case Code::serverCertificateNotYetValid:
        return "serverCertificateNotYetValid";
    case Code::clientCertificateRejected:
        return "clientCertificateRejected";
    case Code::clientCertificateRequired:
        return "clientCertificateRequired";
    case Code::cannotLoadFromNetwork:
        return "cannotLoadFromNetwork";
    }
    // Reached by a number cast to Code that matches no case; describe relies on the empty view to
    // leave the name out.
    return {};
}

}  // namespace corvane
