/*
 * Builds the error that Graph operations throw: a kind, plus a status and a code for the kinds
 * that have them. The named factories are the way each kind gets its fields: `server` sets a
 * status and perhaps a code, `forbidden` perhaps a code, the others neither. `describe` makes the
 * text for both what() and description(), so the two differ only in the "GraphError." prefix.
 */
#include "Providers/Graph/GraphError.h"

#include "Providers/TextualForm.h"

namespace corvane {

namespace {

// The switch has no default, so a compiler can warn when a new kind lacks a name.
const char* caseName(GraphError::Case kind)
{
    switch (kind) {
    case GraphError::Case::forbidden:
        return "forbidden";
    case GraphError::Case::server:
        return "server";
    case GraphError::Case::unauthorized:
        return "unauthorized";
    case GraphError::Case::adminConsentRequired:
        return "adminConsentRequired";
    case GraphError::Case::deltaExpired:
        return "deltaExpired";
    case GraphError::Case::notFound:
        return "notFound";
    case GraphError::Case::rateLimited:
        return "rateLimited";
    case GraphError::Case::invalidResponse:
        return "invalidResponse";
    }
    return "unknown";
}

// Only forbidden and server add details; a missing status is shown as 0.
std::string describe(GraphError::Case kind, std::optional<int> status, const std::optional<std::string>& code)
{
    std::string text = caseName(kind);
    if (kind == GraphError::Case::forbidden) {
        text += "(code: " + TextualForm::optionalQuoted(code) + ")";
    } else if (kind == GraphError::Case::server) {
        text += "(status: " + std::to_string(status.value_or(0)) + ", code: " + TextualForm::optionalQuoted(code) + ")";
    }
    return text;
}

}  // namespace

// The base class is initialised first, so `describe` reads `code` before it is moved into `code_`.
GraphError::GraphError(Case kind, std::optional<int> status, std::optional<std::string> code)
    : std::runtime_error("GraphError." + describe(kind, status, code))
    , kind_(kind)
    , status_(status)
    , code_(std::move(code))
{
}

GraphError GraphError::forbidden(std::optional<std::string> code)
{
    return {Case::forbidden, std::nullopt, std::move(code)};
}

GraphError GraphError::server(int status, std::optional<std::string> code)
{
    return {Case::server, status, std::move(code)};
}

GraphError GraphError::unauthorized()
{
    return {Case::unauthorized, std::nullopt, std::nullopt};
}

GraphError GraphError::adminConsentRequired()
{
    return {Case::adminConsentRequired, std::nullopt, std::nullopt};
}

GraphError GraphError::deltaExpired()
{
    return {Case::deltaExpired, std::nullopt, std::nullopt};
}

GraphError GraphError::notFound()
{
    return {Case::notFound, std::nullopt, std::nullopt};
}

GraphError GraphError::rateLimited()
{
    return {Case::rateLimited, std::nullopt, std::nullopt};
}

GraphError GraphError::invalidResponse()
{
    return {Case::invalidResponse, std::nullopt, std::nullopt};
}

std::string GraphError::description() const
{
    return describe(kind_, status_, code_);
}

}  // namespace corvane
