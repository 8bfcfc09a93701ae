/*
 * Sends requests to Microsoft Graph and turns its answers into response bodies or GraphError
 * exceptions. Callers build a URL from escaped segments and a query, or pass a link received from
 * the server through the origin check, and hand it to send. That adds the default headers and
 * gives the request to the bearer pipeline, which asks the rules class here what a failed token or
 * an error status means. Retry waits come from the caller's delay function or, without one, from a
 * backoff on the given clock.
 */
#include "Providers/Graph/GraphAPI.h"

#include "Auth/URLQuery.h"
#include "Platform/Ascii.h"
#include "Platform/ParsedURL.h"
#include "Providers/Graph/GraphError.h"

#include <chrono>

namespace corvane {

namespace {

constexpr auto requestTimeout = std::chrono::seconds(60);
constexpr auto firstBackoff = std::chrono::seconds(1);
constexpr int lastDoubling = 5;
// Every id the client sees or sends is the immutable one, which survives moves between folders.
constexpr const char* immutableIds = "IdType=\"ImmutableId\"";

// What Graph's answers mean.
class GraphRules final : public BearerPipeline::Rules {
public:
    // Translates the two token failures that have a Graph error of their own. For other kinds it
    // returns normally, leaving the original error to the pipeline.
    void tokenFailed(const OAuthError& error) const override
    {
        if (error.kind() == OAuthError::Case::revoked) {
            throw GraphError::unauthorized();
        }
        if (error.kind() == OAuthError::Case::adminConsentRequired) {
            throw GraphError::adminConsentRequired();
        }
    }

    [[noreturn]] void unauthorized() const override { throw GraphError::unauthorized(); }

    // Returns true for statuses worth another try and throws for the rest; it never returns false.
    // For example, 429 returns true, 404 throws notFound, and 400 throws a server error with the
    // status and Graph's code.
    bool retryable(const URLResponse& response) const override
    {
        const int status = response.status;
        // The code is kept because a 403 alone does not tell which of several reasons applied.
        if (status == 403) {
            throw GraphError::forbidden(GraphAPI::code(response.body));
        }
        if (status == 404) {
            throw GraphError::notFound();
        }
        if (status != 429 && !BearerPipeline::isTransientServerStatus(status)) {
            throw GraphError::server(status, GraphAPI::code(response.body));
        }
        return true;
    }

    // Called with a response that was worth retrying once no tries are left. Throttling keeps its
    // own error kind, so callers can tell it from a server failure.
    [[noreturn]] void exhausted(const URLResponse& response) const override
    {
        if (response.status == 429) {
            throw GraphError::rateLimited();
        }
        throw GraphError::server(response.status, GraphAPI::code(response.body));
    }
};

}  // namespace

const std::vector<std::string>& GraphAPI::messageFields()
{
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> fields{"id", "conversationId", "internetMessageId", "subject", "from",
        "toRecipients", "ccRecipients", "bccRecipients", "replyTo", "receivedDateTime", "sentDateTime", "isRead",
        "isDraft", "flag", "hasAttachments", "bodyPreview", "parentFolderId", "categories"};
    return fields;
}

// The transport is copied into http_ and then moved into the pipeline. Members are initialised in
// the order of their declaration, so http_ must stay declared before pipeline_, or it would copy
// from a moved-from object.
GraphAPI::GraphAPI(HTTPTransport http, int maxRetries, std::optional<RetryDelay> retryDelay, TokenFunction token,
    const Clock& clock, std::string base)
    : base_(std::move(base))
    , http_(http)
    , pipeline_(std::move(http), std::move(token), maxRetries,
          retryDelay ? std::move(*retryDelay) : BearerPipeline::sleepingOn(clock, &GraphAPI::backoff))
{
}

Clock::Duration GraphAPI::backoff(int attempt)
{
    return BearerPipeline::backoff(firstBackoff, lastDoubling, attempt);
}

// Reads the error code from a Graph error body. A body that does not parse, or has no error
// object, gives an empty result, so it can be called on any failed response.
std::optional<std::string> GraphAPI::code(std::string_view body)
{
    const std::optional<GraphErrorEnvelope> envelope = readGraphRecord<GraphErrorEnvelope>(body);
    if (!envelope || !envelope->error) {
        return std::nullopt;
    }
    return envelope->error->code;
}

std::string GraphAPI::segment(std::string_view id)
{
    std::optional<std::string> escaped = URLQuery::escapedPath({id});
    if (!escaped) {
        // An id that cannot be escaped cannot name anything on the server, so it is reported like
        // a missing item, without a request.
        throw GraphError::notFound();
    }
    return std::move(*escaped);
}

std::string GraphAPI::url(const std::string& path, const Query& query) const
{
    // URLQuery escapes "+" too: Graph reads a bare "+" in a query as a space.
    return base_ + path + (query.empty() ? std::string() : "?" + URLQuery::build(query));
}

std::optional<std::string> GraphAPI::httpsOrigin(std::string_view url)
{
    const std::optional<ParsedURL> parsed = ParsedURL::parse(url);
    if (!parsed || Ascii::lowercased(parsed->scheme) != "https" || !parsed->host || parsed->host->empty()) {
        return std::nullopt;
    }
    // The 3 skips "://": with a scheme of five letters the authority starts at offset 8 and runs
    // to the first slash, question mark or hash, or to the end.
    const std::string_view rest = url.substr(parsed->scheme.size() + 3);
    return "https://" + Ascii::lowercased(rest.substr(0, rest.find_first_of("/?#")));
}

// Links from the server are followed with the account's token, so one that leads to another origin
// is refused. If base_ itself is not https, no link passes.
std::string GraphAPI::sameHost(const std::string& link) const
{
    const std::optional<std::string> origin = httpsOrigin(link);
    if (!origin || origin != httpsOrigin(base_)) {
        throw GraphError::invalidResponse();
    }
    return link;
}

std::string GraphAPI::send(const std::string& method, const std::string& url, const std::optional<std::string>& body,
    const std::vector<std::pair<std::string, std::string>>& headers, std::stop_token stop) const
{
    URLRequest request;
    request.method = method;
    request.url = url;
    request.timeout = requestTimeout;
    request.headers.emplace_back("Prefer", immutableIds);
    if (body) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = *body;
    }
    for (const auto& header : headers) {
        // A named variable rather than a structured binding: clang 14 cannot capture one.
        const std::string& name = header.first;
        // A caller's header replaces a default of the same name whatever its case, so passing
        // "prefer" drops the immutable id preference. If the caller gives a name twice, the last
        // one wins.
        std::erase_if(request.headers, [&name](const auto& kept) { return Ascii::equalsIgnoringCase(kept.first, name); });
        request.headers.push_back(header);
    }
    // The rules hold no state, so one instance serves every request.
    static const GraphRules rules;
    return pipeline_.send(std::move(request), rules, std::move(stop));
}

}  // namespace corvane
