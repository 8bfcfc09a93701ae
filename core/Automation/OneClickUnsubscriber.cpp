/*
 * Leaves a mailing list by sending one fixed form POST through an exchangeable transport.
 * unsubscribe checks the URL, sends the request and judges the answer by its status alone; live
 * supplies a transport limited to public addresses.
 */
#include "Automation/OneClickUnsubscriber.h"

#include "Automation/UnsubscribeError.h"
#include "Platform/Ascii.h"
#include "Platform/ParsedURL.h"

#include <optional>
#include <utility>

namespace corvane {

OneClickUnsubscriber OneClickUnsubscriber::over(std::shared_ptr<const URLSession> session)
{
    // The closure shares ownership of the session, keeping it alive as long as any copy of the
    // transport.
    return OneClickUnsubscriber{[session = std::move(session)](const URLRequest& request, std::stop_token stop) {
        return session->perform(request, std::move(stop));
    }};
}

URLSession::Policy OneClickUnsubscriber::policy(std::function<bool(const IPAddress&)> allowAddress)
{
    // With redirects off, a 302 answer reaches unsubscribe as it is and is thrown as a server
    // error.
    return URLSession::Policy{.followRedirects = false, .allowAddress = std::move(allowAddress)};
}

OneClickUnsubscriber OneClickUnsubscriber::live()
{
    return over(std::make_shared<const URLSession>(
        std::nullopt, policy([](const IPAddress& address) { return address.isPublic(); })));
}

URLRequest OneClickUnsubscriber::request(const std::string& url)
{
    return URLRequest{
        .method = "POST",
        .url = url,
        .headers = {{"Content-Type", "application/x-www-form-urlencoded"}},
        .body = "List-Unsubscribe=One-Click",
        .timeout = timeout,
        // The answer is not read; a page is enough to see the status.
        .maximumResponseBytes = 1024 * 1024,
    };
}

void OneClickUnsubscriber::unsubscribe(const std::string& url, std::stop_token stop) const
{
    const std::optional<ParsedURL> parsed = ParsedURL::parse(url);
    // Checked before anything is sent: only https with a host and without user info in the URL
    // goes on.
    if (!parsed || !Ascii::equalsIgnoringCase(parsed->scheme, "https") || !parsed->host || parsed->host->empty()
        || parsed->userInfo) {
        throw UnsubscribeError::notAvailable();
    }
    const URLResponse response = transport(request(url), std::move(stop));
    if (response.status < 200 || response.status > 299) {
        throw UnsubscribeError::server(response.status);
    }
}

}  // namespace corvane
