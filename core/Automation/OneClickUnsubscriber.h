#pragma once

#include "Auth/HTTPTransport.h"
#include "Platform/URLSession.h"

#include <chrono>
#include <memory>
#include <stop_token>
#include <string>

namespace corvane {

// The one-click unsubscribe of RFC 8058: one fixed POST to the https URL a list message names.
// The URL comes from mail anyone can send, so the request carries nothing of ours (no cookie, no
// credential, no cache) and its session follows no redirect and refuses to connect to addresses
// of this machine or its local networks. Not shared with the mail providers' transport.
struct OneClickUnsubscriber {
    static constexpr std::chrono::seconds timeout{20};

    // Sends one request; throws only when no answer was obtained (URLError). Tests replace it.
    HTTPTransport::Send transport;

    // Over a session of its own: the system's trust roots, public addresses only.
    static OneClickUnsubscriber live();
    // Over `session` as given: the tests' loopback servers pass their own trust root and address rule.
    static OneClickUnsubscriber over(std::shared_ptr<const URLSession> session);
    // What every one-click session is: no redirects, and only addresses `allowAddress` accepts.
    static URLSession::Policy policy(std::function<bool(const IPAddress&)> allowAddress);

    // The POST: form content type, the body "List-Unsubscribe=One-Click", 20 s.
    static URLRequest request(const std::string& url);

    // Succeeds on a status 200–299. Throws UnsubscribeError notAvailable without sending for a URL
    // that is not https or that carries user information (a credential in the URL);
    // UnsubscribeError server(status) for any other answer, a redirect included; the transport's
    // error unchanged when there was no answer. The answer's body is not read.
    void unsubscribe(const std::string& url, std::stop_token stop = {}) const;
};

}  // namespace corvane
