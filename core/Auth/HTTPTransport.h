#pragma once

#include "Platform/URLError.h"
#include "Platform/URLSession.h"

#include <functional>
#include <memory>
#include <stop_token>

namespace corvane {

class OAuthError;

// The program's one seam for HTTP: the OAuth requests, the mail REST APIs and settings discovery
// all send through a value of this type, so a test can put any send function in its place.
struct HTTPTransport {
    // Performs one request and yields its body and status, whatever the status: a 404 or a 500 is
    // an answer, not an error. Throws only when no response was obtained. Safe from any thread.
    using Send = std::function<URLResponse(const URLRequest& request, std::stop_token stop)>;

    Send send;

    // Over `session`; a failure to get any response becomes OAuthError network carrying the
    // URLError code in decimal ("-1009"), any other failure OAuthError network "unknown".
    static HTTPTransport over(std::shared_ptr<const URLSession> session);
    // Whether `error` is what `over` makes of a URLError with `code`.
    static bool failedWith(const OAuthError& error, URLError::Code code);

    // Over one session that trusts the system's roots, made on first use and kept for the process.
    static const HTTPTransport& shared();
};

}  // namespace corvane
