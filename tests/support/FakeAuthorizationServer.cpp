/*
 * Drives a child-process OAuth server through its control commands and plays the browser's part in
 * a sign-in. The constructor starts the server through FakeServer and then sends the client id;
 * configure keeps the same id in clientId_, from which google() and microsoft() build their
 * providers, so both sides agree on it. The three answer methods share one "answer" command and
 * differ only in the fields they send. browse loads pages with its own curl handles, outside the
 * FakeServer session, so that it can check a redirect before loading its target.
 */
#include "FakeAuthorizationServer.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

namespace corvane::testing {

using nlohmann::json;

namespace {

// A status of 0 means that no HTTP answer arrived: load returns a default Page when the transfer
// fails.
struct Page {
    long status = 0;
    std::optional<std::string> redirect;
};

// Reports the whole chunk as consumed; a smaller number would make curl abort the transfer with a
// write error. With no callback set, curl would print the body to stdout.
std::size_t discard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

// One GET that does not follow redirects, as the first step of a browser would.
Page load(const std::string& url, const std::string& authority)
{
    const std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle) {
        throw std::runtime_error("curl_easy_init");
    }
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    // An empty authority leaves curl's default roots in place. browse passes one for the loopback
    // page, which is plain http and has no certificate to check.
    if (!authority.empty()) {
        curl_easy_setopt(handle.get(), CURLOPT_CAINFO, authority.c_str());
    }
    curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &discard);
    if (curl_easy_perform(handle.get()) != CURLE_OK) {
        return {};
    }
    Page page;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &page.status);
    char* location = nullptr;
    // curl gives the absolute URL it would have gone to, or null when the answer was no redirect.
    // The string belongs to the handle, so it is copied into the page before the handle is cleaned
    // up on return.
    if (curl_easy_getinfo(handle.get(), CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
        page.redirect = location;
    }
    return page;
}

}  // namespace

FakeAuthorizationServer::FakeAuthorizationServer(const std::string& clientId)
    : FakeServer("authorization.py")
{
    configure(clientId);
}

OAuthProvider FakeAuthorizationServer::google() const
{
    OAuthProvider provider = OAuthProvider::google(clientId_);
    provider.authorizationEndpoint = url("/o/oauth2/v2/auth");
    provider.tokenEndpoint = url("/token");
    provider.revocationEndpoint = url("/revoke");
    return provider;
}

// Sets no revocation endpoint, unlike google(): that field stays as the preset leaves it.
OAuthProvider FakeAuthorizationServer::microsoft() const
{
    OAuthProvider provider = OAuthProvider::microsoft(clientId_);
    provider.authorizationEndpoint = url("/common/oauth2/v2.0/authorize");
    provider.tokenEndpoint = url("/common/oauth2/v2.0/token");
    return provider;
}

void FakeAuthorizationServer::configure(const std::string& clientId)
{
    clientId_ = clientId;
    control("configure", {{"clientId", clientId}});
}

void FakeAuthorizationServer::answerError(const std::string& error, const std::string& description) const
{
    control("answer", {{"error", error}, {"errorDescription", description}});
}

void FakeAuthorizationServer::answerState(const std::string& state) const
{
    control("answer", {{"state", state}});
}

void FakeAuthorizationServer::answerNormally() const
{
    control("answer", json::object());
}

void FakeAuthorizationServer::signInAs(const std::string& email) const
{
    control("account", {{"email", email}});
}

void FakeAuthorizationServer::revoke(const std::string& refreshToken) const
{
    control("revoke", {{"refreshToken", refreshToken}});
}

std::vector<std::string> FakeAuthorizationServer::refreshTokens() const
{
    return issued("refreshTokens");
}

std::vector<std::string> FakeAuthorizationServer::accessTokens() const
{
    return issued("accessTokens");
}

// `kind` is the name of a list in the server's state. The tokens keep that list's order, and a
// missing list or token field throws from at().
std::vector<std::string> FakeAuthorizationServer::issued(const std::string& kind) const
{
    const json state = control("state");
    std::vector<std::string> tokens;
    for (const json& entry : state.at(kind)) {
        tokens.push_back(entry.at("token").get<std::string>());
    }
    return tokens;
}

std::optional<int> FakeAuthorizationServer::browse(const std::string& authorizationURL) const
{
    const Page signIn = load(authorizationURL, authorityFile().string());
    if (signIn.status != 302 || !signIn.redirect || signIn.redirect->rfind("http://127.0.0.1:", 0) != 0) {
        return std::nullopt;
    }
    // A listener that cannot be reached gives 0 and not nullopt, so a caller can tell it from a
    // sign-in that never redirected there.
    return static_cast<int>(load(*signIn.redirect, {}).status);
}

}  // namespace corvane::testing
